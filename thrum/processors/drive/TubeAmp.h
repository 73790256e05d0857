#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "TubeAmpWDF.h"

#include <array>
#include <optional>

/**
    "Dirty Tube": a one-knob distortion after an old tube amplifier stage, a
    double-precision wave-digital circuit per channel. The drive sets an input
    gain and an output gain that compensates it.
*/
class TubeAmp : public BaseProcessor
{
public:
    explicit TubeAmp (juce::UndoManager* undoManager = nullptr);
    ~TubeAmp() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Input gain 5.9 p + 0.1 and output gain 1 / (5 p + 1), with p = drive^8. */
    static float inputGainFor (float drive) noexcept;
    static float outputGainFor (float drive) noexcept;

    /** The gains the last block ramped to. */
    [[nodiscard]] float getInputGain() const noexcept { return inputGain.getGainLinear(); }
    [[nodiscard]] float getOutputGain() const noexcept { return outputGain.getGainLinear(); }

    /** A channel's circuit; it exists from the first prepare on. */
    [[nodiscard]] const ferrox::drive::TubeAmpWDF& getCircuit (int channel) const { return *circuits[(size_t) channel]; }

    /** Samples of silence the end of prepare runs so the capacitors and the feedback loop come to rest. */
    static constexpr int settlingSamples = 5000;

    static constexpr double gainRampSeconds = 0.01;

private:
    ferrox::FloatParameter* driveParam = nullptr;

    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;

    juce::AudioBuffer<double> doubleBuffer;

    // Built in place by prepare, at the rate that the capacitors keep: no allocation, wherever prepare runs.
    std::array<std::optional<ferrox::drive::TubeAmpWDF>, 2> circuits;

    juce::AudioBuffer<float> settlingBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeAmp)
};
