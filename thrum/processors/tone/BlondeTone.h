#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/MatchedFilterDesign.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "Blonde Tone": a fixed chain of a second-order low-pass, three bells that
    follow "Mids", "Bass" and "Treble", and a first-order low-pass.
*/
class BlondeTone : public BaseProcessor
{
public:
    explicit BlondeTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** One filter of the chain; its frequency, Q and gain ramp multiplicatively
     * over 50 ms. */
    struct ToneStage
    {
        enum Shape
        {
            SecondOrderLowpass = 0,
            Bell = 1,
            FirstOrderLowpass = 2,
        };

        /** maxGainDB: the span of a bell's gain, over which its designs are tabulated for the ramps. */
        void prepare (Shape newShape, float freqHz, float q, float sampleRate, float maxGainDB = 0.0f);
        void process (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

        int shape = SecondOrderLowpass;
        float freqTarget = 1000.0f, qTarget = 0.7071f, gainTarget = 1.0f;

    private:
        using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;
        void updateCoefficients (float freqHz, float q, float gain) noexcept;
        static ferrox::matched::StateVariableForm designBell (float freqHz, float q, float gain, double sampleRate) noexcept;
        void setBell (const ferrox::matched::StateVariableForm& form) noexcept;
        float processSample (int channel, float x) noexcept;

        Smoother freqSmooth { 1000.0f }, qSmooth { 0.7071f }, gainSmooth { 1.0f };
        float fs = 48000.0f;

        float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
        std::array<float, 2> z1 {}, z2 {};
        ferrox::TPTStateVariableFilter<float> bell;
        ferrox::matched::CoefficientTable<5> bellRampDesigns;
    };

    static constexpr int numStages = 5;

private:
    ferrox::FloatParameter* bassParam = nullptr;
    ferrox::FloatParameter* midParam = nullptr;
    ferrox::FloatParameter* trebleParam = nullptr;
    std::array<ToneStage, numStages> stages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlondeTone)
};
