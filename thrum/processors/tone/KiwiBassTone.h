#pragma once

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "JansenBassToneWDF.h"

/** "Devi Vezo Zivu": the passive tone stack of a bass amplifier, one circuit per channel, +22.6 dB after it. */
class KiwiBassTone : public BaseProcessor
{
public:
    explicit KiwiBassTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Fixed make-up gain after the stack, +22.6 dB. */
    static constexpr float outputGain = 13.489629f;

    /** While a knob ramps, the controls are set again every this many samples. */
    static constexpr int controlInterval = 16;

    [[nodiscard]] const ferrox::tone::JansenBassToneWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    ferrox::SmoothedBufferValue<float> bass;
    ferrox::SmoothedBufferValue<float> treble;
    std::array<ferrox::tone::JansenBassToneWDF, 2> circuits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KiwiBassTone)
};
