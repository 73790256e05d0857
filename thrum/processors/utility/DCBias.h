#pragma once

#include "UtilityProcessor.h"

#include <thrum/core/FloatParameter.h>

/** Adds a constant offset, ramped over 0.1 s whenever the offset changes. */
class DCBias : public UtilityProcessor
{
public:
    explicit DCBias (juce::UndoManager* undoManager);

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

private:
    ferrox::FloatParameter* biasParam = nullptr;
    juce::dsp::Bias<float> bias;
};
