#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/VactrolModel.h>

#include <atomic>
#include <vector>

/**
    "Zizo Vade": a compressor whose detector is an optical cell, with a fixed
    threshold of -6 dB that the input gain drives into. Feed-forward mode runs
    the cell on the input level and a soft-knee gain computer on the cell's
    level; feed-back mode solves the gain and the detector together per
    sample, so that the detector sees the compressed output. Both channels
    share one gain. Output 0 is the compressed audio, output 1 (Level) the
    detector's level, silent while bypassed.
*/
class Opto_Comp : public BaseProcessor
{
public:
    explicit Opto_Comp (juce::UndoManager* undoManager = nullptr);
    ~Opto_Comp() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    enum Mode
    {
        FeedForward = 0,
        FeedBack = 1,
    };

    /** The compressor's fixed threshold. */
    static constexpr float thresholdDB = -6.0f;

    /** The feed-back loop's threshold gain, -6 dB. */
    static constexpr float feedBackThresholdGain = 0.5011872f;

    /** Added to the feed-back detector's input so that silence divides by a positive level. */
    static constexpr float feedBackInputFloor = 1.1920929e-7f;

    /** 10^(dB / 20), or 0 at -100 dB and below. */
    static float decibelsToGain (float dB) noexcept;

private:
    /**
        A smoother driven by explicit values that can also be snapped to a
        value without a ramp: its source is a value of its own that holds the
        last snapped value.
    */
    template <typename SmoothingType>
    struct SnappableSmoother
    {
        SnappableSmoother();
        void prepare (double sampleRate, int samplesPerBlock);
        void snapTo (float value);

        ferrox::SmoothedBufferValue<float, SmoothingType> smoother;
        std::atomic<float> snapValue { 1.0f };
    };

    /** The gain stage's smoother with a snap, as SnappableSmoother. */
    struct SnappableGain
    {
        SnappableGain();
        void prepare (double sampleRate, int samplesPerBlock, float targetGain);
        void snapTo (float targetGain);

        ferrox::SmoothedGain stage;
        std::atomic<float> snapValue { 0.0f };
    };

    /** The feed-forward soft-knee gain computer. */
    struct GainComputer
    {
        void updateCoefficients (float threshold, float ratio);
        void computeGains (const float* levels, float* gains, int numSamples) const noexcept;

        float thresholdDBCache = 0.0f;
        float ratioCache = 1.0f;
        SnappableSmoother<juce::ValueSmoothingTypes::Multiplicative> thresholdSmoother;
        SnappableSmoother<juce::ValueSmoothingTypes::Multiplicative> ratioSmoother;
        float kneeDB = 1.0f;
        float upperKneeLimit = 1.0f;
        float lowerKneeLimit = 1.0f;
        float kneeCoefficient = 0.0f;

    private:
        void updateKneeLimits();
        void updateKneeCoefficient();
    };

    /** The feed-back cell: the optical cell's time-constant law solved inside the loop. */
    struct FeedBackCell
    {
        float samplePeriod = 0.0f;
        float thresholdGain = 1.0f;
        float attackTime = 0.01f;
        float releaseTime = 0.1f;
        float levelSkew = 1.0f;
        float state = 0.0f;
    };

    void processFeedForward (int numSamples);
    void processFeedBack (int numSamples);
    void parkFeedForward();
    void publishOutputs();

    ferrox::FloatParameter* inputGainParam = nullptr;
    ferrox::FloatParameter* outputGainParam = nullptr;
    ferrox::FloatParameter* ratioParam = nullptr;
    ferrox::FloatParameter* speedParam = nullptr;
    ferrox::FloatParameter* optoParam = nullptr;
    ferrox::ChoiceParameter* modeParam = nullptr;

    juce::AudioBuffer<float> levelBuffer;
    juce::AudioBuffer<float> workBuffer;

    ferrox::opto::VactrolModel feedForwardCell;
    GainComputer gainComputer;
    juce::AudioBuffer<float> gainBuffer;

    FeedBackCell feedBackCell;
    SnappableSmoother<juce::ValueSmoothingTypes::Linear> feedBackRatioSmoother;

    SnappableGain inputGain;
    SnappableGain outputGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Opto_Comp)
};
