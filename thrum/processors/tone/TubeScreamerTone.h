#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>
#include <thrum/graph/BaseProcessor.h>

#include "TubeScreamerToneWDF.h"

/**
    "TS-Tone": the tone and output section of the Tube Screamer, one circuit
    per channel.

    The circuit's capacitors are discretised by the bilinear transform, whose
    frequency warping would pull the treble down by 1 dB at 8 kHz at 44.1 kHz
    (the circuit falls at 6 dB per octave there, and no single pre-warping
    frequency holds both the corners and the slope). Below
    oversampleBelowRate the circuit therefore runs at twice the processing
    rate, where the warping stays under 0.25 dB up to 8 kHz, as it does at
    88.2 kHz and above without oversampling.
*/
class TubeScreamerTone : public BaseProcessor
{
public:
    explicit TubeScreamerTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The channels' circuits, exposed so that tests can see what a block changed. */
    [[nodiscard]] const ferrox::tone::TubeScreamerToneWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

    /** Processing rates below this run the circuit at twice the rate. */
    static constexpr double oversampleBelowRate = 80000.0;

    /** The rate the circuit runs at after the last prepare. */
    [[nodiscard]] double getCircuitRate() const noexcept { return circuitRate; }

private:
    void processCircuits (float* const* channels, int numChannels, int numSamples) noexcept;

    ferrox::FloatParameter* toneParam = nullptr;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, 2> toneSmooth;
    std::array<ferrox::tone::TubeScreamerToneWDF, 2> circuits;

    bool oversampling = false;
    double circuitRate = 48000.0;
    ferrox::IntegerUpsampler<4> upsampler;
    ferrox::IntegerDownsampler<4> downsampler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeScreamerTone)
};
