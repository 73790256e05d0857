#pragma once

#include <thrum/core/FloatParameter.h>

#include "HilbertFilter.h"
#include "ModulatedDelay.h"

/**
    "Flanger": one short delay per channel, a fixed "delayAmount" plus a
    "delayOffset" swept by a sine LFO, the two channels' LFOs in antiphase.
    The delay is clean (a Lagrange line and a 10 kHz low-pass) or lo-fi (a
    1024-stage bucket-brigade line) by the "delay_type" toggle; a saturating
    input, a 12 kHz output low-pass and a high-passed negative feedback close
    the loop, and "mix" sets the sin3dB dry/wet balance.

    Ports: audio in and out on 0, modulation in and out on 1. A cable on the
    modulation input replaces both LFOs through a phase splitter, so the
    channels then sweep a quarter period apart.
*/
class Flanger : public BaseProcessor
{
public:
    explicit Flanger (juce::UndoManager* undoManager = nullptr);
    ~Flanger() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The LFO frequency (Hz) for "rate" r: 80^r x 0.5. */
    static float lfoFrequency (float rate) noexcept { return std::pow (80.0f, rate) * 0.5f; }

    /** The delay in samples for the LFO value, the offset o and the amount m (samples). */
    static float sweptDelay (float lfo, float o, float m) noexcept { return (lfo * 0.95f + 1.0f) * (o * 0.5f) + m; }

    static constexpr int numChannels = 2;

private:
    void fillLfos (float* modulation, int numSamples) noexcept;
    void clearLines() noexcept;

    /** The sample loop of both channels over the block's delays and feedback gains. */
    template <ferrox::modulation::DelayType type>
    void runLoop (float* left, float* right, int numSamples) noexcept;

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::FloatParameter* feedbackParam = nullptr;
    ferrox::FloatParameter* amountParam = nullptr;
    ferrox::FloatParameter* offsetParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;
    std::atomic<float>* delayTypeParam = nullptr;

    ferrox::modulation::ModulatedDelayLoop loop;

    std::array<ferrox::SineOscillator, numChannels> lfos;
    std::array<std::vector<float>, numChannels> lfoValues;
    ferrox::modulation::HilbertFilter splitter;

    std::array<ferrox::modulation::ModulatedDelayVoice, numChannels> voices;

    std::array<juce::SmoothedValue<float>, numChannels> amount, offset, feedbackGain;

    // The block's delays (samples) and feedback gains, from the smoothers and the LFOs.
    std::array<std::vector<float>, numChannels> delays, gains;

    float fs = 48000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Flanger)
};
