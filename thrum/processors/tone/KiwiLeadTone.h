#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include "KiwiLeadToneWDF.h"

/** "Zudirodav Tone": a lead amplifier's tone stage, an optional bright shelf, one tone circuit per channel, +3 dB after it. */
class KiwiLeadTone : public BaseProcessor
{
public:
    explicit KiwiLeadTone (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Fixed gain after the tone circuit, +3 dB. */
    static constexpr float outputGain = 1.4125376f;

    /** While the tone knob ramps, the pot is set again every this many samples. */
    static constexpr int controlInterval = 16;

    [[nodiscard]] const ferrox::tone::KiwiLeadToneWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    ferrox::SmoothedBufferValue<float> tone;
    juce::AudioParameterBool* brilliantParam = nullptr;
    std::array<ferrox::tone::KiwiLeadToneWDF, 2> circuits;

    // (94 s + 1e6) / (94 s + 1.47e6): the bright switch's first-order shelf, in
    // the same transposed direct form II section as the drives' high-passes.
    ferrox::processors::FirstOrderHighPass brightShelf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KiwiLeadTone)
};
