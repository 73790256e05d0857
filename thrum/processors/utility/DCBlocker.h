#pragma once

#include "UtilityProcessor.h"

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/TPTStateVariableFilter.h>

/**
    Second-order Butterworth high-pass with an adjustable cutoff, against DC
    offset and sub-audio drift. Drive processors also hold one as a plain
    member (no undo manager), prepare it with their own rate and call
    processAudio directly, so it always filters at its default 30 Hz there.
*/
class DCBlocker : public UtilityProcessor
{
public:
    explicit DCBlocker (juce::UndoManager* undoManager = nullptr);

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

private:
    ferrox::FloatParameter* freqParam = nullptr;
    ferrox::TPTStateVariableFilter<float> filter;
};
