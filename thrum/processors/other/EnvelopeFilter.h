#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>

/**
    A resonant state-variable filter (low-pass, band-pass or high-pass) whose
    cutoff rises with a level signal: the processor's own envelope follower
    on the audio input, or an external level on input 1 (Level). In direct
    control the level is the "Freq. Mod" knob, smoothed by the follower, so
    the cutoff can be moved by hand or by modulation. Output 0 is the filtered
    audio, 6 dB below the filter; output 1 (Level) the level that drove the
    cutoff.
*/
class EnvelopeFilter : public BaseProcessor
{
public:
    explicit EnvelopeFilter (juce::UndoManager* undoManager = nullptr);
    ~EnvelopeFilter() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    enum FilterType
    {
        Lowpass = 0,
        Bandpass = 1,
        Highpass = 2,
    };

    static constexpr int audioPort = 0;
    static constexpr int levelPort = 1;

    /** The fixed output gain, -6 dB, in every mode. */
    static constexpr float outputGain = 0.5011872f;

    /** The level is clipped to 0 .. maxLevel before it moves the cutoff. */
    static constexpr float maxLevel = 2.0f;

    /** Samples that share one set of filter coefficients. */
    static constexpr int coefficientInterval = 16;

    /**
        The cutoff for a base frequency, a depth h and a level:
        freq (1 + h level), limited to 20 Hz .. 20 kHz and kept below the
        Nyquist frequency at low rates, where a cutoff past it would make the
        pre-warped design unstable.
    */
    static float cutoffFor (float freqHz, float depth, float level, double sampleRate) noexcept;

    /** The follower's attack time in ms for a "speed" value (release is four times it). */
    static float attackTimeMs (float speed) noexcept;

private:
    void fillLevelFromInput();
    void followAudio (int numSamples);
    void followKnob (int numSamples);
    void filterChannel (int channel, int numSamples, float freqHz, float depth) noexcept;
    void publishOutputs();

    ferrox::FloatParameter* freqParam = nullptr;
    ferrox::FloatParameter* resParam = nullptr;
    ferrox::FloatParameter* senseParam = nullptr;
    ferrox::FloatParameter* speedParam = nullptr;
    ferrox::FloatParameter* freqModParam = nullptr;
    std::atomic<float>* filterTypeParam = nullptr;
    std::atomic<float>* directControlParam = nullptr;

    ferrox::TPTStateVariableFilter<float> filter;
    ferrox::LevelDetector<float> follower;

    juce::AudioBuffer<float> levelBuffer;
    juce::AudioBuffer<float> audioOutBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeFilter)
};
