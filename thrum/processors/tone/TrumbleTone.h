#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "TrumbleToneWDF.h"

/**
    "Trumble Tone": the tone section that goes with the Reruzor Ovada drive,
    two passive networks of which "mode" runs one. While a knob ramps the
    network's controls are set every sample.
*/
class TrumbleTone : public BaseProcessor
{
public:
    explicit TrumbleTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    [[nodiscard]] const ferrox::tone::TrumbleTone1WDF& getStage1 (int channel) const { return stage1[(size_t) channel]; }
    [[nodiscard]] const ferrox::tone::TrumbleTone4WDF& getStage4 (int channel) const { return stage4[(size_t) channel]; }

private:
    template <typename Network>
    void processChannel (Network& network, float* x, int numSamples, bool ramping) noexcept;

    ferrox::SmoothedBufferValue<float> treble;
    ferrox::SmoothedBufferValue<float> mid;
    ferrox::SmoothedBufferValue<float> bass;
    ferrox::ChoiceParameter* modeParam = nullptr;

    std::array<ferrox::tone::TrumbleTone1WDF, 2> stage1;
    std::array<ferrox::tone::TrumbleTone4WDF, 2> stage4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrumbleTone)
};
