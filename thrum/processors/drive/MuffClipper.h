#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "MuffStage.h"

/**
    "Muff Clipper": one clipping stage of the fuzz drive with the exponents of
    its two feedback diodes set apart ("+Clip" and "-Clip"), between the same
    input low-pass, input gain, DC blocker and (inverted) output level.
    "High Quality" (on by default) runs 8 Newton steps per sample instead of 4.
*/
class MuffClipper : public BaseProcessor
{
public:
    explicit MuffClipper (juce::UndoManager* undoManager = nullptr);
    ~MuffClipper() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Ramp time of the clip and smoothing controls. */
    static constexpr double controlRampSeconds = 0.05;

    /**
        Seconds of silence the settling run at the end of prepare processes
        (at least), at every rate. The stage and the DC blocker start at rest,
        so it only has to carry the controls through their ramps.
    */
    static constexpr double warmUpSeconds = controlRampSeconds;

    [[nodiscard]] int getNumIterations() const noexcept;

    [[nodiscard]] const ferrox::drive::muff::ClippingStage& getStage() const noexcept { return stage; }

private:
    ferrox::FloatParameter* sustainParam = nullptr;
    ferrox::FloatParameter* harmonicsParam = nullptr;
    ferrox::FloatParameter* levelParam = nullptr;

    ferrox::SmoothedBufferValue<float> clip1Value;
    ferrox::SmoothedBufferValue<float> clip2Value;
    ferrox::SmoothedBufferValue<float> smoothingValue;

    std::atomic<float>* highQualityParam = nullptr;

    ferrox::drive::muff::StageFrame frame;
    ferrox::drive::muff::ClippingStage stage;

    float fs = 48000.0f;

    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MuffClipper)
};
