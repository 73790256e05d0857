#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/graph/BaseProcessor.h>

#include "IRProcessorCommon.h"
#include "ImpulseResponsePath.h"

/**
    "LoFi IRs": the signal convolved with one of ten short embedded responses
    of toy and keyboard speakers, a toy microphone, toy circuits and a
    cassette player, then an output gain and a dry/wet mix. No state beyond
    the parameters.
*/
class LofiIrs : public BaseProcessor,
                public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit LofiIrs (juce::UndoManager* undoManager = nullptr);
    ~LofiIrs() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Loads the chosen response; real-time safe, so automation may call it on the audio thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The choices of "ir", in order. */
    static const juce::StringArray& getIRNames();

    /** The correction the wet path gets now, in dB. */
    [[nodiscard]] float getLevelCorrectionDB() const noexcept { return irPath.getLevelCorrectionDB(); }

private:
    ferrox::FloatParameter* mixParam = nullptr;
    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::tone::EmbeddedIRMap irData;
    ferrox::tone::ImpulseResponsePath irPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiIrs)
};
