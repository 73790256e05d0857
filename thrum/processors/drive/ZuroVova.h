#pragma once

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/TPTStateVariableFilter.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/neural/ResampledRNN.h>

#include <array>
#include <memory>

/**
    "Zuro Vova": a heavy bass distortion played by a conditioned LSTM of 24
    units whose second input is the Gain knob. Two trainings of the network
    are built in, at 96 kHz and at 88.2 kHz; prepare picks the one of the
    host's rate family, so that at the common rates the network runs at its
    training rate without resampling. Up to 48 kHz the network runs 2x
    oversampled; a 15 Hz high-pass at the host rate removes what it leaves
    below the audio band.
*/
class alignas (32) ZuroVova : public BaseProcessor
{
public:
    explicit ZuroVova (juce::UndoManager* undoManager = nullptr);
    ~ZuroVova() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** The oversampling factor of the last prepare (2 up to 48 kHz, else 1); 0 before the first prepare. */
    [[nodiscard]] int getOversamplingFactor() const noexcept { return oversampling == nullptr ? 0 : (int) oversampling->getOversamplingFactor(); }

    /** A channel's network, for inspection. */
    [[nodiscard]] ferrox::neural::ResampledLstm2x24& getModel (int channel) { return models[(size_t) channel]; }

private:
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> gainParam;
    std::array<ferrox::neural::ResampledLstm2x24, 2> models;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    ferrox::TPTStateVariableFilter<float> highPass;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuroVova)
};
