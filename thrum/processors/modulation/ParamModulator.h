#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"

/**
    "Param Modulator": a knob as a modulation source. The value of
    "unipolar_mod" (0..1) or, in bipolar mode, of "bipolar_mod" (-1..1),
    smoothed over 10 ms, is published on the one modulation output. Both are
    ordinary host parameters, so an automation lane or a forwarding parameter
    can drive other processors' modulation inputs through it.
*/
class ParamModulator : public BaseProcessor
{
public:
    explicit ParamModulator (juce::UndoManager* undoManager = nullptr);
    ~ParamModulator() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    /** One ControlSlider standing for both value parameters, showing the one the mode selects. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Zeros on the output; the smoother holds, so the output resumes from where it stood. */
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

private:
    ferrox::FloatParameter* unipolarParam = nullptr;
    ferrox::FloatParameter* bipolarParam = nullptr;
    ferrox::BoolParameter* bipolarModeParam = nullptr;

    ferrox::SmoothedBufferValue<float> value;
    ferrox::modulation::SourceOutput output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamModulator)
};
