/*
 * Declares a processor that owns one circuit per channel and steers both from the same two
 * controls; prepare has to settle the circuits before processAudio runs.
 */
#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/utility/DCBlocker.h>

#include "ZenDriveWDF.h"

/** "Yen Drive": a single op-amp overdrive stage with voice and gain controls, then a DC blocker. */
class ZenDrive : public BaseProcessor
{
public:
    explicit ZenDrive (juce::UndoManager* undoManager = nullptr);
    ~ZenDrive() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /* channel must be 0 or 1; the index is not checked. */
    [[nodiscard]] const ferrox::drive::ZenDriveWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

private:
    void setCircuitParameters (ferrox::drive::ZenDriveWDF& circuit) const;

    ferrox::FloatParameter* voiceParam = nullptr;
    ferrox::FloatParameter* gainParam = nullptr;

    std::array<ferrox::drive::ZenDriveWDF, 2> circuits;
    DCBlocker dcBlocker;
    /* Holds samples only during the warm-up; prepare shrinks it to nothing before returning. */
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZenDrive)
};
