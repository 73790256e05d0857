#pragma once

#include <array>

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "TrainerRevWDF.h"

/**
    "Trainer Rev.": the pre-amp of a tube amplifier. A volume pot with a
    bright capacitor (the one knob, drive) in front of a first triode stage,
    a fixed soft limiter, a second triode stage (both in double precision),
    a fixed make-up gain and a 35 Hz high-pass. While drive ramps the pot is
    moved every sample.
*/
class TrainerRev : public BaseProcessor
{
public:
    explicit TrainerRev (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The knobs are drawn with the shared Canuck maple leaf. */
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    /** The limiter in front of the second stage: 0.5 u / sqrt (1 + u^2) with u = 2 x, inside +-0.5 V for any x. */
    static float softLimit (float x) noexcept
    {
        const auto u = 2.0f * x;
        return 0.5f * u / std::sqrt (1.0f + u * u);
    }

    static constexpr float highPassCorner = 35.0f;

    /**
        The silent run of the whole chain after prepare. The stages start at
        their operating point, so it only flushes what follows them, the
        high-pass; a time, so it lasts as long at every rate.
    */
    static constexpr double warmUpSeconds = ferrox::drive::settlingSeconds (ferrox::drive::firstOrderTimeConstant (highPassCorner));

    static constexpr float inputGain = 4.0f;
    static constexpr float interStageGain = 0.25f;
    static constexpr double makeUpGain = 400.0;

    /**
        A fixed trim on the make-up gain. It keeps the level stored sessions
        and presets were made at (at 96 kHz, the 2x processing rate), now that
        the stages are the same at every rate: their tube loops no longer hold
        a sample of delay and both run in double, which left the pre-amp
        1.08 dB louder there.
    */
    static constexpr double levelTrimDecibels = -1.08;

    [[nodiscard]] const ferrox::drive::TrainerRev1WDF& getFirstStage (int channel) const { return firstStages[(size_t) channel]; }
    [[nodiscard]] const ferrox::drive::TrainerRev2WDF& getSecondStage (int channel) const { return secondStages[(size_t) channel]; }

    /** Passes the last prepare's warm-up ran. */
    [[nodiscard]] int getWarmUpPasses() const noexcept { return warmUpPasses; }

private:
    ferrox::SmoothedBufferValue<float> drive;

    std::array<ferrox::drive::TrainerRev1WDF, 2> firstStages;
    std::array<ferrox::drive::TrainerRev2WDF, 2> secondStages;
    ferrox::processors::FirstOrderHighPass highPass;

    const double outputGain = makeUpGain * juce::Decibels::decibelsToGain (levelTrimDecibels);

    juce::AudioBuffer<float> warmUpScratch;
    int warmUpPasses = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrainerRev)
};
