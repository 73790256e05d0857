#pragma once

#include <optional>

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "KiwiBassDriveWDF.h"

/**
    "Zode Vuzi Duzur": the drive section of a bass amplifier. Per channel an
    input stage feeds a split-load stage whose plate and cathode outputs each
    drive an output stage; the result is their difference. A tanh clipper in
    front, drive-dependent input and make-up gains, a 30 Hz high-pass after.
*/
class KiwiBassDrive : public BaseProcessor
{
public:
    explicit KiwiBassDrive (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Gain in front of the clipper for a drive value: 24 drive - 30 dB. */
    static float inputGainDecibels (float drive) noexcept { return 24.0f * drive - 30.0f; }

    /** Linear make-up gain after the network for a drive value and a "stages" index (0, 1, 2). */
    static float outputGain (float drive, int configuration) noexcept;

    /**
        A fixed trim after the make-up, in dB: it keeps the level stored
        sessions and presets were made at (Thrum's 2x, 96 kHz), now that the
        stages sound the same at every rate and their tubes conduct.
    */
    static constexpr float levelTrimDecibels = 22.23f;

    /**
        The run of low-level noise the prepare sends through the whole
        network: its stages start at their operating point, so it settles the
        high-pass and the gains' first ramp as far as 5000 samples did at
        48 kHz, at every rate.
    */
    static constexpr double warmUpSeconds = 5000.0 / 48000.0;

    /** Seeds the warm-up noise of every following prepare (the clock seeds it otherwise). */
    void setWarmUpNoiseSeed (juce::int64 seed) noexcept { warmUpSeed = seed; }

    [[nodiscard]] const ferrox::drive::KiwiBassInputStage& getInputStage (int channel) const { return inputStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::KiwiBassSplitLoadStage& getSplitLoadStage (int channel) const { return splitLoadStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::KiwiBassOutputStage& getPlateSideStage (int channel) const { return plateSideStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::KiwiBassOutputStage& getCathodeSideStage (int channel) const { return cathodeSideStages[(size_t) channel]; }

private:
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::ChoiceParameter* stagesParam = nullptr;

    ferrox::SmoothedGain inputGain;
    ferrox::SmoothedGain makeUpGain;
    std::atomic<float> makeUpTarget { 0.0f }; // the make-up's last target, where it jumps on a configuration change

    std::array<ferrox::drive::KiwiBassInputStage, 2> inputStages;
    std::array<ferrox::drive::KiwiBassSplitLoadStage, 2> splitLoadStages;
    std::array<ferrox::drive::KiwiBassOutputStage, 2> plateSideStages;
    std::array<ferrox::drive::KiwiBassOutputStage, 2> cathodeSideStages;

    ferrox::processors::FirstOrderHighPass dcBlocker;

    int lastConfiguration = 2; // what the make-up gain was last set for
    bool warmingUp = false;
    juce::AudioBuffer<float> warmUpScratch;
    std::optional<juce::int64> warmUpSeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KiwiBassDrive)
};
