#pragma once

#include <array>

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>
#include <thrum/processors/common/WarmUp.h>

#include "HollisWDF.h"

/**
    "Hollis": a two-stage triode pre-amp. The input (doubled) drives the
    first stage through its grid network; its output is saturated by tanh,
    scaled by the drive gain, soft-clipped into +-1.5 V and drives the second
    stage, whose output is attenuated by 40 dB and high-passed at 30 Hz. One
    knob, "drive", drawn as the Canuck maple leaf.
*/
class Hollis : public BaseProcessor
{
public:
    explicit Hollis (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The drive gain in decibels: -18 dB at no drive, +6 dB at full drive. */
    static float driveGainDecibels (float drive) noexcept { return 24.0f * drive - 18.0f; }

    /** The soft clipper in front of the second stage: 1.5 e / sqrt (e^2 + 1) with e = x / 1.5, inside +-1.5. */
    static float softClip (float x) noexcept;

    static constexpr float inputGain = 2.0f;
    static constexpr float outputGain = 0.01f;
    static constexpr float highPassCorner = 30.0f;

    /**
        The silent run of the whole chain after prepare, and after a bad block
        with the output muted. The stages start at their operating point, so
        it only has to flush the 30 Hz high-pass (5.3 ms) and the stages'
        fast networks.
    */
    static constexpr double warmUpSeconds = 0.05;

    [[nodiscard]] const ferrox::drive::Hollis1WDF& getFirstStage (int channel) const { return firstStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::Hollis2WDF& getSecondStage (int channel) const { return secondStages[(size_t) channel]; }

    /** Whether the output is muted while the circuits settle after a bad block. */
    [[nodiscard]] bool isRecovering() const noexcept { return recoveryWarmUp.isPending(); }

private:
    /** Steps from the input gain to the high-pass, in place. */
    void processCircuits (juce::AudioBuffer<float>& buffer);

    /** After a block the output guard silenced: the circuits restart from the operating point prepare found. */
    void recoverFromBadBlock();

    std::array<ferrox::drive::Hollis1WDF, 2> firstStages;
    ferrox::SmoothedGain driveGain;
    std::array<ferrox::drive::Hollis2WDF, 2> secondStages;
    ferrox::processors::FirstOrderHighPass highPass;

    /** The stages' charges at their operating point, kept from prepare for a restart on the audio thread. */
    ferrox::wdft::StageCharges<ferrox::drive::Hollis1WDF> firstStageCharges {};
    ferrox::wdft::StageCharges<ferrox::drive::Hollis2WDF> secondStageCharges {};

    ferrox::FloatParameter* driveParam = nullptr;
    double circuitSampleRate = 48000.0;

    juce::AudioBuffer<float> warmUpScratch;
    ferrox::processors::SpreadWarmUp recoveryWarmUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Hollis)
};
