#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "SVF": a resonant state-variable filter whose output blends its low-pass,
    band-pass and high-pass outputs, chosen by "mode" or, with "multi_mode" on,
    morphed by the continuous "multi_mode_type" (0 low-pass, 0.5 band-pass,
    1 high-pass).
*/
class StateVariableFilter : public BaseProcessor
{
public:
    explicit StateVariableFilter (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Restores the state; states of 1.0.1 and earlier knew only the three-way
     * mode, so they load with "multi_mode" off. */
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** Those versions can only mean "multi_mode" off: anything else is refused. */
    std::optional<PlainValues> storedFormForVersion (const ferrox::Version& version, PlainValues intended) const override;

    /** One ModeControl in place of the controls for "mode" and "multi_mode_type". */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    struct BlendGains
    {
        float lowpass, bandpass, highpass;
    };

    /** The output weights for a blend position m in 0..1; equal-power between
     * neighbouring outputs. */
    static BlendGains blendGains (float m) noexcept;

    /** The blend position the parameters ask for now. */
    [[nodiscard]] float getBlendTarget() const noexcept;

    /** The blend smoother's present value, which survives prepare. */
    [[nodiscard]] float getCurrentBlend() const noexcept { return blendSmooth.getCurrentValue(); }

private:
    void updateCoefficients (float cutoffHz) noexcept;
    void setBlend (float m) noexcept;

    ferrox::FloatParameter* freqParam = nullptr;
    ferrox::FloatParameter* qParam = nullptr;
    ferrox::FloatParameter* multiModeTypeParam = nullptr;
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* multiModeValue = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffSmooth { 1.0f };
    ferrox::TPTStateVariableFilter<float> filter;
    float lpGain = 1.0f, bpGain = 0.0f, hpGain = 0.0f;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> blendSmooth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateVariableFilter)
};
