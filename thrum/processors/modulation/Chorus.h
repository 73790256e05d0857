#pragma once

#include <thrum/core/FloatParameter.h>

#include "HilbertFilter.h"
#include "ModulatedDelay.h"

/**
    "Chorus": a multi-phase chorus. Each of the two output channels sums two
    short delay voices, and every voice's delay follows a slow and a fast sine
    LFO at once, each LFO with its own phase. The voices are clean (a Lagrange
    line and a 10 kHz low-pass) or lo-fi (a 1024-stage bucket-brigade line) by
    the "delay_type" toggle; a saturating input, a 12 kHz output low-pass and a
    high-passed negative feedback close the loop, and "mix" sets the sin3dB
    dry/wet balance.

    Ports: audio in and out on 0, modulation in and out on 1. A cable on the
    modulation input replaces all eight LFOs: two phase splitters give the
    four slow signals, and each fast signal is its slow one folded.
*/
class Chorus : public BaseProcessor
{
public:
    explicit Chorus (juce::UndoManager* undoManager = nullptr);
    ~Chorus() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The slow and fast LFO frequencies (Hz) for "rate" r: 1000^r x 0.005 and 80^r x 0.5. */
    static std::pair<float, float> lfoFrequencies (float rate) noexcept;

    /** The delay in samples of a voice for its slow and fast LFO values and the two depths a and b (samples). */
    static float voiceDelay (float slow, float fast, float a, float b) noexcept
    {
        return (slow * 0.95f + 1.0f) * a + (fast * 0.95f + 1.0f) * b;
    }

    static constexpr int numChannels = 2;
    static constexpr int numVoices = 2;

private:
    void fillLfos (float* modulation, int numSamples) noexcept;
    void lfosFromModulation (const float* modulation, int numSamples) noexcept;
    void clearLines() noexcept;

    /** The sample loop of both channels over the block's delays and feedback gains. */
    template <ferrox::modulation::DelayType type>
    void runLoop (float* left, float* right, int numSamples) noexcept;

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::FloatParameter* depthParam = nullptr;
    ferrox::FloatParameter* feedbackParam = nullptr;
    ferrox::FloatParameter* mixParam = nullptr;
    std::atomic<float>* delayTypeParam = nullptr;

    ferrox::modulation::ModulatedDelayLoop loop;

    using PerVoice = std::array<std::array<ferrox::SineOscillator, numVoices>, numChannels>;
    PerVoice slowLfos, fastLfos;
    std::array<std::array<std::vector<float>, numVoices>, numChannels> slowValues, fastValues;
    std::array<ferrox::modulation::HilbertFilter, 2> splitters;

    std::array<std::array<ferrox::modulation::ModulatedDelayVoice, numVoices>, numChannels> voices;

    std::array<juce::SmoothedValue<float>, numChannels> depthA, depthB, feedbackGain;

    // The block's voice delays (samples), four per sample, and feedback gains, from the smoothers and the LFOs.
    std::vector<float> delays;
    std::array<std::vector<float>, numChannels> gains;

    float fs = 48000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chorus)
};
