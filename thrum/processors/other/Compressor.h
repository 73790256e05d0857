#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/graph/BaseProcessor.h>

#include <juce_dsp/juce_dsp.h>

#include <memory>

/**
    "Compressor": a feed-forward compressor with a soft knee.

    Ports: input 0 audio, input 1 level; output 0 the compressed audio,
    output 1 the level that drove the gain computer (one channel). The level
    is the input's peak follower (the mean of the rectified channels, with
    attack and release), or, while a cable is on input 1, the channel average
    of that cable clipped to 0..10, with the follower frozen where it stood.
    The gain computer's threshold and ratio glide multiplicatively over 50 ms;
    a 20 ms linear make-up gain follows.
*/
class Compressor : public BaseProcessor
{
public:
    static constexpr int audioPort = 0;
    static constexpr int levelPort = 1;

    /** A cable's level is clipped to this before it drives the gain computer. */
    static constexpr float maxLevelInput = 10.0f;

    explicit Compressor (juce::UndoManager* undoManager = nullptr);
    ~Compressor() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /**
        The static gain for a level x: threshold and ratio of this sample,
        the knee in dB, and the knee's level bounds (from kneeBounds) of the
        threshold at the start of the block. All levels linear.
    */
    static float computeGain (float x, float threshold, float ratio, float kneeDB, float lowerBound, float upperBound) noexcept;

    /** The knee's lower and upper level (linear) around a threshold: 0 when at -100 dB or below. */
    static std::pair<float, float> kneeBounds (float threshold, float kneeDB) noexcept;

private:
    struct GainComputer;

    /** Writes the level of the block (cable, follower or silence) into the level buffer. */
    void fillLevel (int numSamples);

    /** Sizes the audio output to input 0's channels and copies numSamples of it. */
    void copyInput (int numSamples);

    ferrox::FloatParameter* threshParam = nullptr;
    ferrox::FloatParameter* ratioParam = nullptr;
    ferrox::FloatParameter* kneeParam = nullptr;
    ferrox::FloatParameter* attackParam = nullptr;
    ferrox::FloatParameter* releaseParam = nullptr;
    ferrox::FloatParameter* makeupParam = nullptr;

    juce::AudioBuffer<float> levelBuffer;
    juce::AudioBuffer<float> audioOutput;

    ferrox::LevelDetector<float> levelDetector;
    std::unique_ptr<GainComputer> gainComputer;
    juce::dsp::Gain<float> makeupGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compressor)
};
