#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "BaxandallWDF.h"

/**
    "Baxandall EQ": a passive bass-and-treble tone control as a wave-digital
    circuit, one per channel, with a fixed make-up gain. All eleven fixed
    components are editable in the netlist.
*/
class BaxandallEQ : public BaseProcessor
{
public:
    explicit BaxandallEQ (juce::UndoManager* undoManager = nullptr);
    ~BaxandallEQ() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** +21 dB: the passive network loses about that much at its middle settings.
     */
    static constexpr float outputGain = 11.220186f;
    static constexpr double rampSeconds = 0.05;

    /** Knob (0..1) to pot position: the pots' parts never reach 0 Ohm. */
    static float mapKnob (float knob) noexcept { return juce::jlimit (0.01f, 0.99f, 1.0f - std::pow (knob, 3.333f)); }

    [[nodiscard]] const ferrox::tone::BaxandallWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }
    [[nodiscard]] bool isRamping (int channel) const noexcept { return bassSmooth[(size_t) channel].isSmoothing() || trebleSmooth[(size_t) channel].isSmoothing(); }

private:
    ferrox::FloatParameter* bassParam = nullptr;
    ferrox::FloatParameter* trebleParam = nullptr;

    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, 2> bassSmooth, trebleSmooth;
    std::array<ferrox::tone::BaxandallWDF, 2> circuits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaxandallEQ)
};
