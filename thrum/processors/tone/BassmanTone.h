#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "BassmanToneStack.h"

/**
    "Bassman Tone": the passive bass / mid / treble stack of a tweed bass
    amplifier as a wave-digital circuit, one per channel. Its four fixed
    components are editable in the netlist.
*/
class BassmanTone : public BaseProcessor
{
public:
    explicit BassmanTone (juce::UndoManager* undoManager = nullptr);
    ~BassmanTone() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    [[nodiscard]] const ferrox::tone::BassmanToneStack& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    [[nodiscard]] ferrox::tone::BassmanToneStack::Positions currentPositions() const noexcept;

    ferrox::FloatParameter* bassParam = nullptr;
    ferrox::FloatParameter* midParam = nullptr;
    ferrox::FloatParameter* trebleParam = nullptr;

    std::array<ferrox::tone::BassmanToneStack, 2> circuits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassmanTone)
};
