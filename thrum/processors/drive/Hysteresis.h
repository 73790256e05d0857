#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "HysteresisState.h"

/**
    "Hysteresis": distortion of a magnetic medium, tape or an overdriven
    transformer. The input (doubled) is the magnetising field of a
    Jiles-Atherton model whose magnetisation is the output; both channels run
    together in two double-precision lanes. A mono block runs its channel in
    both lanes.
*/
class Hysteresis : public BaseProcessor
{
public:
    explicit Hysteresis (juce::UndoManager* undoManager = nullptr);
    ~Hysteresis() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The model, for inspection. */
    [[nodiscard]] const ferrox::drive::HysteresisState& getState() const noexcept { return state; }

private:
    void setCoefficientsFromSmoothers() noexcept;

    ferrox::FloatParameter* satParam = nullptr;
    ferrox::FloatParameter* driveParam = nullptr;
    ferrox::FloatParameter* widthParam = nullptr;

    ferrox::drive::HysteresisState state;
    juce::AudioBuffer<double> doubleBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Hysteresis)
};
