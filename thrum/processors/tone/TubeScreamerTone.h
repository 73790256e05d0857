#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "TubeScreamerToneWDF.h"

/** "TS-Tone": the tone and output section of the Tube Screamer, one circuit per channel. */
class TubeScreamerTone : public BaseProcessor
{
public:
    explicit TubeScreamerTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The channels' circuits, exposed so that tests can see what a block changed. */
    [[nodiscard]] const ferrox::tone::TubeScreamerToneWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    ferrox::FloatParameter* toneParam = nullptr;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, 2> toneSmooth;
    std::array<ferrox::tone::TubeScreamerToneWDF, 2> circuits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeScreamerTone)
};
