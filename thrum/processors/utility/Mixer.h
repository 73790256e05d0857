#pragma once

#include "UtilityProcessor.h"

#include <thrum/core/FloatParameter.h>

/** Sums its connected inputs, each through its own smoothed gain; stereo as soon as one input is stereo. */
class Mixer : public UtilityProcessor
{
public:
    static constexpr int numMixerInputs = 4;

    explicit Mixer (juce::UndoManager* undoManager);

    juce::String getPortName (int portIndex, bool isInput) const override;
    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

private:
    std::array<ferrox::FloatParameter*, numMixerInputs> gainDBParams {};
    std::array<juce::dsp::Gain<float>, numMixerInputs> gains;
    juce::AudioBuffer<float> monoAccumulator { 1, 0 };
    juce::AudioBuffer<float> stereoAccumulator { 2, 0 };
};
