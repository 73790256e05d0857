#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>
#include <thrum/processors/utility/DCBlocker.h>

#include "RangeBoosterStage.h"

/**
    "Range Booster": a treble booster. The input is scaled and clipped, goes
    through a first-order high-pass whose corner is "range", then a
    single-transistor stage solved per sample by Newton steps in double
    precision (5, or 15 with "High Quality"), a 30 Hz DC blocker, the
    output gain ("boost" plus a fixed 54 dB), a tanh limiter and a final 0.95.
*/
class RangeBooster : public BaseProcessor
{
public:
    explicit RangeBooster (juce::UndoManager* undoManager = nullptr);
    ~RangeBooster() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Newton steps per sample the next block will run: the option's raw value must be exactly 1 for the high count. */
    [[nodiscard]] int getNumIterations() const noexcept;

    /** The "range" corner the channel's high-pass used last, in Hz (it ramps geometrically per channel). */
    [[nodiscard]] float getRangeCutoffHz (int channel) const noexcept { return cutoffSmooth[(size_t) channel].getCurrentValue(); }

    /** Ramp time of the "range" corner (geometric) and of the output gain (linear). */
    static constexpr double rampSeconds = 0.02;

    /** Output gain in dB that the stage's level needs on top of "boost". */
    static constexpr float fixedGainDB = 54.0f;

private:
    void processRangeFilter (float* x, int numSamples, int channel) noexcept;

    ferrox::FloatParameter* rangeParam = nullptr;
    ferrox::FloatParameter* boostParam = nullptr;
    std::atomic<float>* highQualityParam = nullptr;

    float fs = 48000.0f;

    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>, 2> cutoffSmooth;
    std::array<ferrox::processors::FirstOrderHighPass, 2> rangeFilter;
    std::array<ferrox::drive::RangeBoosterStage, 2> stage;

    DCBlocker dcBlocker;
    juce::dsp::Gain<float> outputGain;

    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeBooster)
};
