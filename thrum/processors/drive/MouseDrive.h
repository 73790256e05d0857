/*
 * Declares a drive processor that pairs one clipping circuit per channel with a resistance
 * smoother, a volume gain and a high-pass, and gives read-only access to the circuits and the
 * filter.
 */
#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>

#include <thrum/processors/common/FirstOrderHighPass.h>
#include "MouseDriveWDF.h"

/** "Mouse Drive": the clipping stage of a distortion pedal, with a smoothed volume and a 15 Hz high-pass. */
class MouseDrive : public BaseProcessor
{
public:
    explicit MouseDrive (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /* The index is not checked: channel must be 0 or 1. */
    [[nodiscard]] const ferrox::drive::MouseDriveWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }

    [[nodiscard]] const ferrox::processors::FirstOrderHighPass& getHighPass() const noexcept { return highPass; }

private:
    /* Sets the filter's corner and also enters the warm-up length through its time constant, so a
       lower corner can make prepare run longer. */
    static constexpr float highPassHz = 15.0f;
    static constexpr double outputGainRampSeconds = 0.05;

    /* Holds the feedback resistance in ohms once the constructor has set its mapping, not the 0 to
       1 control value. */
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> distortionSmooth;
    ferrox::FloatParameter* volumeParam = nullptr;
    std::array<ferrox::drive::MouseDriveWDF, 2> circuits;
    ferrox::SmoothedGain outputGain;
    ferrox::processors::FirstOrderHighPass highPass;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseDrive)
};
