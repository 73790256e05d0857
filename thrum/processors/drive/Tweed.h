#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "CircuitSettling.h"
#include "TweedWDF.h"

/**
    "Tweed": a two-channel tweed-style pre-amp. Per channel a first triode
    stage, the volume and tone network (the signal in the bright channel, the
    normal channel's input held at a constant voltage), two more triode
    stages (all three in double precision), a scaled soft clip, a 35 Hz
    high-pass and a fixed output trim.
*/
class Tweed : public BaseProcessor
{
public:
    explicit Tweed (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /**
        Every step of processAudio but the output high-pass and trim: the
        controls, the input gain, the three stages with the tone network and
        the soft clip, so every sample it leaves lies within -1 ... 1.
    */
    void processBeforeHighPass (juce::AudioBuffer<float>& buffer);

    /** Gain in front of the first stage. */
    static constexpr float inputGain = 8.0f;

    /** Scale of the third stage's output before the soft clip. */
    static constexpr double outputScale = 2500.0;

    static constexpr float highPassCorner = 35.0f;

    /**
        Gain after the high-pass, in dB. It keeps the level stored sessions and
        presets were made at (at 96 kHz processing), now that the stages are
        the same at every rate and start from their operating point.
    */
    static constexpr float outputTrimDecibels = 5.75f;

    /**
        The silent run of the whole chain after prepare: the stages start at
        their operating point and the tone network precharged, so it flushes
        the output high-pass (whose state a prepare keeps), in the same time at
        every rate.
    */
    static constexpr double warmUpSeconds = ferrox::drive::settlingSeconds (ferrox::drive::firstOrderTimeConstant (highPassCorner));

    static float normalControl (float p) noexcept { return std::pow (0.95f * p + 0.05f, 0.75f); }
    static float brightControl (float p) noexcept { return 0.8f * p + 0.2f; }
    static float toneControl (float p) noexcept { return std::pow (p, 1.5f); }

    [[nodiscard]] const ferrox::drive::TweedToneWDF& getToneNetwork (int channel) const { return toneNetworks[(size_t) channel]; }

private:
    ferrox::SmoothedBufferValue<float> normal, bright, tone;

    std::array<ferrox::drive::Tweed1WDF, 2> firstStages;
    std::array<ferrox::drive::TweedToneWDF, 2> toneNetworks;
    std::array<ferrox::drive::Tweed2WDF, 2> secondStages;
    std::array<ferrox::drive::Tweed3WDF, 2> thirdStages;

    // The second stage's plate voltage at rest, which the third stage's input swings about.
    double secondStageRest = 0.0;

    // One state per channel; the states survive a prepare and are flushed by its warm-up.
    ferrox::processors::FirstOrderHighPass highPass;
    const float outputTrim = juce::Decibels::decibelsToGain (outputTrimDecibels);

    bool warmingUp = false;
    juce::AudioBuffer<float> warmUpScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tweed)
};
