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

    /**
        Loads the chosen response: at once on the message thread; from any
        other thread (automation, possibly on the audio thread) the choice is
        noted without locking or allocating and loaded on the message thread.
    */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The choices of "ir", in order. */
    static const juce::StringArray& getIRNames();

    /** The level correction the current response has, in dB (see ImpulseResponsePath). */
    [[nodiscard]] float getLevelCorrectionDB() const noexcept { return irPath.getLevelCorrectionDB(); }

private:
    void loadIR (int index);

    ferrox::FloatParameter* mixParam = nullptr;
    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::tone::EmbeddedIRMap irData;
    ferrox::tone::ImpulseResponsePath irPath;

    // Last, so that it goes first: its deferred loads refer to the members above.
    ferrox::tone::MessageThreadChoice irChoice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiIrs)
};
