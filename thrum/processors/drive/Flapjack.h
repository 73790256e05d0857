/*
 * Declares the processor that joins the smoothed controls, one circuit per channel and the shared
 * output stage.
 */
#pragma once

#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>

#include <thrum/processors/common/FirstOrderHighPass.h>
#include "FlapjackWDF.h"

/** "Flapjack": an op-amp overdrive with drive, presence, low-cut and level, in three clipping characters. */
class Flapjack : public BaseProcessor
{
public:
    explicit Flapjack (juce::UndoManager* undoManager = nullptr);

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /* Read-only access to a channel's circuit; the channel must be 0 or 1, as the index isn't
       checked. */
    [[nodiscard]] const ferrox::drive::FlapjackWDF& getCircuit (int channel) const { return circuits[(size_t) channel]; }
    [[nodiscard]] const ferrox::processors::FirstOrderHighPass& getHighPass() const noexcept { return highPass; }

private:
    [[nodiscard]] int getModeIndex() const noexcept { return modeParam->getIndex(); }

    /* Holds the drive after driveTaper, so it falls as the control rises. */
    ferrox::SmoothedBufferValue<float> driveSmooth;
    ferrox::SmoothedBufferValue<float> presenceSmooth;
    /* Ramps by ratio, which suits a frequency and requires values that never reach zero. */
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> lowCutSmooth;
    ferrox::FloatParameter* levelParam = nullptr;
    ferrox::ChoiceParameter* modeParam = nullptr;
    /* Capacitor charges live in here, so each channel needs its own instance. */
    std::array<ferrox::drive::FlapjackWDF, 2> circuits;
    ferrox::SmoothedGain outputGain;

    ferrox::processors::FirstOrderHighPass highPass;

    /* Kept as a member for the silent passes that prepare runs. */
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Flapjack)
};
