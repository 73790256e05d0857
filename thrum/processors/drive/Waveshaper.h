#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "WaveshaperShapes.h"

/**
    "Waveshaper": a smoothed drive gain into one of 42 curves. Both channels of
    a stereo block go through one four-lane call per sample frame, channel 0 in
    lane 0 and channel 1 in lane 1, so the two channels keep separate histories
    in the one shape state.
*/
class Waveshaper : public BaseProcessor
{
public:
    explicit Waveshaper (juce::UndoManager* undoManager = nullptr);
    ~Waveshaper() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** One WaveshapeComboBox in place of the standard box for "shape". */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

private:
    [[nodiscard]] float getDriveGain() const noexcept;

    ferrox::FloatParameter* driveParam = nullptr;
    std::atomic<float>* shapeParam = nullptr;
    int lastShape = 0;
    ferrox::drive::ShapeState shapeState;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmooth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveshaper)
};
