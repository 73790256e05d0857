#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/FilteredDelayLine.h>
#include <thrum/dsp/SineOscillator.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

/**
    "Rotary": a rotating speaker. One sine LFO (or a modulation cable,
    clipped to -1..+1) drives per output channel a chain of modulated
    first-order all-passes, a pair of short delay taps that move in opposite
    directions (the Doppler pair), a sin3dB blend of the two and an amplitude
    modulation. Every channel after the first runs on the inverted
    modulation, so the sides move in opposite phase; "stereo" forces two
    output channels from a mono input.

    The all-pass chain has ceil(4 sqrt(fs / 48 kHz)) stages, so its sweep
    sounds alike at every processing rate. The taps' 12 kHz low-pass is
    held below Nyquist at low processing rates.
*/
class Rotary : public BaseProcessor
{
public:
    static constexpr int maximumDelaySamples = 262144;
    static constexpr float tapSpread = 0.85f;
    static constexpr float restingAllpassCoefficient = -0.965f;
    static constexpr float tapCutoffHz = 12000.0f;

    explicit Rotary (juce::UndoManager* undoManager = nullptr);
    ~Rotary() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** All-pass stages at a processing rate: ceil (4 sqrt (fs / 48000)). */
    static int numAllpassStages (double sampleRate) noexcept;

    [[nodiscard]] int getNumAllpassStages() const noexcept { return numStages; }

    /** The delay of a tap at full depth and zero modulation, in samples: 0.6 ms. */
    [[nodiscard]] float getDelayScale() const noexcept { return delayScale; }

    /** The cutoff of the taps' low-pass at the prepared rate. */
    [[nodiscard]] float getTapCutoff() const noexcept { return delayLines[0].filter.cutoffFrequency; }

private:
    void processChannel (int channel, const float* modulation, int numSamples);

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::FloatParameter* depthParam = nullptr;
    ferrox::BoolParameter* stereoParam = nullptr;

    ferrox::modulation::ModulationPorts ports { { /* clipInput */ true, false } };
    ferrox::SineOscillator lfo;
    juce::AudioBuffer<float> invertedModulation;

    ferrox::SmoothedBufferValue<float> amplitudeDepth; // B
    ferrox::SmoothedBufferValue<float> allpassDepth; // A
    ferrox::SmoothedBufferValue<float> delayDepth; // D

    std::array<std::vector<float>, 2> allpassStates;
    int numStages = 4;

    std::array<ferrox::FilteredDelayLine, 4> delayLines { ferrox::FilteredDelayLine { maximumDelaySamples }, ferrox::FilteredDelayLine { maximumDelaySamples },
                                                          ferrox::FilteredDelayLine { maximumDelaySamples }, ferrox::FilteredDelayLine { maximumDelaySamples } };
    std::array<juce::dsp::DryWetMixer<float>, 2> mixers;
    float delayScale = 28.8f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rotary)
};
