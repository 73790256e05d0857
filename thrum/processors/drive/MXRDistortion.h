/*
 * Declares a drive processor that owns one circuit per channel, as each carries its own capacitor
 * charges between blocks, and the blocker and gain that follow them.
 */
#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/utility/DCBlocker.h>

#include "MXRDistWDF.h"

/** "Distortion Plus": the whole distortion pedal circuit, then a DC blocker and a smoothed level gain. */
class MXRDistortion : public BaseProcessor
{
public:
    explicit MXRDistortion (juce::UndoManager* undoManager = nullptr);
    ~MXRDistortion() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /* The index is not checked: channel must be 0 or 1, and the reference lasts as long as this
       processor. */
    [[nodiscard]] const ferrox::drive::MXRDistWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    /* Serves as both the gain's ramp length and the shortest warm-up, so lengthening it also
       lengthens prepare. */
    static constexpr double levelRampSeconds = 0.01;

    ferrox::FloatParameter* distParam = nullptr;
    ferrox::FloatParameter* levelParam = nullptr;

    std::array<ferrox::drive::MXRDistWDF, 2> circuits;
    juce::dsp::Gain<float> gain;
    DCBlocker dcBlocker;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MXRDistortion)
};
