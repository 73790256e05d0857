#pragma once

#include <array>

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "StingerFuzzWDF.h"

/**
    "Derivuv Ovud": the fuzz stage of a tube bass amplifier. A smoothed input
    gain set by drive, one double-precision triode stage per channel whose
    color control sets one resistor of its output network, fixed trims
    (-12 dB and levelTrimDecibels) and a 50 Hz high-pass.
*/
class StingerFuzz : public BaseProcessor
{
public:
    explicit StingerFuzz (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The knobs are drawn with the shared Canuck maple leaf. */
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    /** Gain in front of the stage: -9 dB at no drive, +9 dB at full drive. */
    static float inputGainDecibels (float drive) noexcept { return 18.0f * drive - 9.0f; }

    /** Fixed trim after the stage, -12 dB. */
    static constexpr float outputTrim = 0.25118864f;

    /**
        A further fixed trim after the stage, in dB. It keeps the level stored
        sessions and presets were made at (2x, 96 kHz processing), now that
        the stage is the same at every rate: its tube's ports solved in the
        same sample made the stage 6.4 dB louder there.
    */
    static constexpr float levelTrimDecibels = -6.36f;

    static constexpr float highPassCorner = 50.0f;

    /**
        The silent run of the whole chain after prepare: the stages start at
        their operating point, so it flushes the high-pass and the input
        gain's first fade-in as far as 2000 samples did at 48 kHz, at every rate.
    */
    static constexpr double warmUpSeconds = 2000.0 / 48000.0;

    [[nodiscard]] const ferrox::drive::StingerFuzzWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

    /** The input gain's present (linear) value: it starts from 0 after construction and fades in. */
    [[nodiscard]] float getInputGain() const noexcept { return inputGain.smoothing.getCurrentValue(); }

private:
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::SmoothedBufferValue<float> color;
    ferrox::SmoothedGain inputGain;
    std::array<ferrox::drive::StingerFuzzWDF, 2> circuits;
    ferrox::processors::FirstOrderHighPass highPass;

    /** outputTrim and levelTrimDecibels together, as a gain. */
    const float trimGain = outputTrim * juce::Decibels::decibelsToGain (levelTrimDecibels);

    juce::AudioBuffer<float> warmUpScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StingerFuzz)
};
