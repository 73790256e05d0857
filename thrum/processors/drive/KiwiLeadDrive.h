#pragma once

#include <optional>

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "KiwiLeadDriveWDF.h"

/**
    "Rirovuzur Izuvi": a lead amplifier's drive, one to three cascaded triode
    stages, each followed by a +18 dB treble shelf, a 5 Hz high-pass and a
    fixed -24 dB; drive-dependent input and make-up gains around them.
*/
class KiwiLeadDrive : public BaseProcessor
{
public:
    explicit KiwiLeadDrive (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    static constexpr int numStages = 3;

    /** Gain in front of the first stage: 9 drive dB. */
    static float inputGainDecibels (float drive) noexcept { return 9.0f * drive; }

    /** Make-up after the last of activeStages (1 to 3) stages, in dB. */
    static float outputGainDecibels (float drive, int activeStages) noexcept;

    /**
        A fixed trim after the make-up, in dB: it keeps the level stored
        sessions and presets were made at (Thrum's 2x, 96 kHz), now that the
        stages sound the same at every rate and their tubes conduct. Each
        stage, its 47 k cathode unbypassed, has a gain below one (0.72), so
        with the -24 dB after each stage the trim makes up what the network
        loses.
    */
    static constexpr float levelTrimDecibels = 61.90f;

    /** Fixed attenuation after every stage, -24 dB. */
    static constexpr float stageAttenuation = 0.063095726f;

    /**
        The run of low-level noise the prepare sends through all three stages:
        they start at their operating point, so it settles the filters and the
        gains' first ramp as far as 5000 samples did at 48 kHz, at every rate.
    */
    static constexpr double warmUpSeconds = 5000.0 / 48000.0;

    /**
        The silence that ends the warm-up: the three stages and their treble
        shelves give the noise up to 40 dB of gain, and what they still hold of
        it when the noise stops would open the first block at about -48 dBFS.
    */
    static constexpr double noiseTailSeconds = 0.01;

    /** Seeds the warm-up noise of every following prepare (the clock seeds it otherwise). */
    void setWarmUpNoiseSeed (juce::int64 seed) noexcept { warmUpSeed = seed; }

    [[nodiscard]] const ferrox::drive::KiwiLeadStage& getStage (int channel, int stage) const { return stages[(size_t) channel][(size_t) stage]; }

    /** Second-order +18 dB high shelf at 1.2 kHz between the stages, transposed direct form II. */
    struct TrebleShelf
    {
        void design (float sampleRate) noexcept;
        void process (float* x, int numSamples, int channel) noexcept;

        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        std::array<std::array<float, 2>, 2> state {};
    };

private:
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::ChoiceParameter* stagesParam = nullptr;

    ferrox::SmoothedGain inputGain;
    std::array<std::array<ferrox::drive::KiwiLeadStage, numStages>, 2> stages;
    std::array<TrebleShelf, numStages> shelves;
    std::array<ferrox::processors::FirstOrderHighPass, numStages> dcBlockers;
    ferrox::SmoothedGain makeUpGain;

    bool warmingUp = false;
    juce::AudioBuffer<float> warmUpScratch;
    std::optional<juce::int64> warmUpSeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KiwiLeadDrive)
};
