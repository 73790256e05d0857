#pragma once

#include <array>

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "TraynorToneWDF.h"

/**
    "Trainer Tone": the bass, middle and treble stack of a tube amplifier with
    a fixed +12.5 dB make-up gain. While a knob ramps the stack's controls are
    set every sample; otherwise once per block.
*/
class TrainerTone : public BaseProcessor
{
public:
    explicit TrainerTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The knobs are drawn with the shared Canuck maple leaf. */
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    /** +12.5 dB: the level the passive stack loses at its middle settings. */
    static constexpr float makeUpGain = 4.2169652f;

    [[nodiscard]] const ferrox::tone::TraynorToneWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    ferrox::SmoothedBufferValue<float> bass;
    ferrox::SmoothedBufferValue<float> middle;
    ferrox::SmoothedBufferValue<float> treble;

    std::array<ferrox::tone::TraynorToneWDF, 2> circuits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrainerTone)
};
