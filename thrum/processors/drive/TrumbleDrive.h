#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "TrumbleDriveWDF.h"

/**
    "Reruzor Ovada": the drive section of a tube amplifier, one to three
    triode stages with a treble shelf after the second and the third, the
    drive gain in front, a level with make-up after and a 25 Hz high-pass.
*/
class TrumbleDrive : public BaseProcessor
{
public:
    explicit TrumbleDrive (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Gain in front of the first stage for a drive value: 24 drive - 30 dB. */
    static float inputGainDecibels (float drive) noexcept { return 24.0f * drive - 30.0f; }

    /** Make-up and level after the last stage, in dB. */
    static float outputGainDecibels (float drive, float level, int numStages) noexcept;

    /**
        The silent run of all three stages after prepare: they start at their
        operating point, so it flushes the filters and the gains' first ramp
        as far as 2000 samples did at 48 kHz, at every rate.
    */
    static constexpr double warmUpSeconds = 2000.0 / 48000.0;

    /** Second-order high shelf (1 kHz, +6 dB) in transposed direct form II, one state per channel. */
    struct HighShelf
    {
        void design (float sampleRate) noexcept;
        void process (float* x, int numSamples, int channel) noexcept;

        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        std::array<std::array<float, 2>, 2> state {};
    };

private:
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::FloatParameter* levelParam = nullptr;
    ferrox::ChoiceParameter* stagesParam = nullptr;

    std::array<ferrox::drive::TrumbleDrive1WDF, 2> stage1;
    std::array<ferrox::drive::TrumbleDrive2WDF, 2> stage2;
    std::array<ferrox::drive::TrumbleDrive2WDF, 2> stage3;

    ferrox::SmoothedGain inputGain;
    ferrox::SmoothedGain outputGain;
    HighShelf shelf2;
    HighShelf shelf3;
    ferrox::processors::FirstOrderHighPass highPass;

    bool warmingUp = false;
    juce::AudioBuffer<float> warmUpScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrumbleDrive)
};
