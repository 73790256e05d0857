/*
 * Declares the processor that joins the parameters to two clipping circuits, one per channel. The
 * audio and warm-up paths share the circuits and the DC blocker, so a prepare replaces the state
 * that playback continues from.
 */
#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/utility/DCBlocker.h>

#include "TubeScreamerWDF.h"

/** "Tube Screamer": the clipping stage of an overdrive pedal, between -6 dB trims and a DC blocker. */
class TubeScreamer : public BaseProcessor
{
public:
    explicit TubeScreamer (juce::UndoManager* undoManager = nullptr);
    ~TubeScreamer() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /* The channel must be 0 or 1; the array index is not checked. */
    [[nodiscard]] const ferrox::drive::TubeScreamerWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

    /** Audio taper of the gain control, 0..1. */
    static float gainTaper (float gain) { return (std::pow (10.0f, gain) - 1.0f) / 9.0f; }

private:
    /* Non-owning pointers, set once in the constructor and read on every prepare and block. */
    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::FloatParameter* numDiodesParam = nullptr;
    std::atomic<float>* diodeTypeParam = nullptr;

    std::array<ferrox::drive::TubeScreamerWDF, 2> circuits;
    DCBlocker dcBlocker;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeScreamer)
};
