#pragma once

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/neural/ResampledRNN.h>
#include <thrum/neural/StateDictLoader.h>

#include <array>
#include <memory>

/**
    A bass amp played by a conditioned LSTM of 24 units whose second input is
    the Gain knob. Two trainings of the network are built in, at 96 kHz and at
    88.2 kHz; prepare picks the one of the host's rate family, so that at the
    common rates the network runs at its training rate without resampling. Up
    to 48 kHz the network runs 2x oversampled; a 15 Hz high-pass at the host
    rate removes what it leaves below the audio band.

    The trainings are read from their documents once per process (on the
    first construction), so that prepare only copies weights.
*/
class alignas (32) ConditionedLstmAmp : public BaseProcessor
{
public:
    /** The two trainings of one amp, read from their documents. */
    struct Trainings
    {
        ferrox::neural::LstmStateDict model96k;
        ferrox::neural::LstmStateDict model88k;

        /** Reads both documents (text and size in bytes); throws on a malformed or misshapen one. */
        static Trainings read (const char* text96k, int size96k, const char* text88k, int size88k);
    };

    ConditionedLstmAmp (const juce::String& storeName, const Trainings& trainings, juce::UndoManager* undoManager);
    ~ConditionedLstmAmp() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The oversampling factor of the last prepare (2 up to 48 kHz, else 1); 0 before the first prepare. */
    [[nodiscard]] int getOversamplingFactor() const noexcept { return oversampling == nullptr ? 0 : (int) oversampling->getOversamplingFactor(); }

    /** A channel's network, for inspection. */
    [[nodiscard]] ferrox::neural::ResampledLstm2x24& getModel (int channel) { return models[(size_t) channel]; }

private:
    const Trainings& trainings;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> gainParam;
    std::array<ferrox::neural::ResampledLstm2x24, 2> models;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    ferrox::TPTStateVariableFilter<float> highPass;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConditionedLstmAmp)
};
