/*
 * Feeds audio blocks to a background analysis task: each block is summed to mono in channel 0,
 * then handed over through the virtual pushToTask, which a derived class can override. The task
 * learns the sample rate through prepare.
 */
#include "AnalyserProcessor.h"

namespace
{
ParameterList createAnalyserLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    return params;
}
} // namespace

AnalyserProcessor::AnalyserProcessor (const juce::String& processorName, juce::UndoManager* undoManager, ferrox::AudioUIBackgroundTaskBase& task)
    : UtilityProcessor (processorName, createAnalyserLayout(), undoManager, BaseProcessor::AnalyserPorts {}),
      analysisTask (task)
{
    uiOptions.backgroundColour = juce::Colour { 0xffcacaca };
    uiOptions.powerColour = juce::Colour { 0xffff0000 };
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void AnalyserProcessor::prepare (double sampleRate, int samplesPerBlock)
{
    analysisTask.prepare (sampleRate, samplesPerBlock);
}

void AnalyserProcessor::sumToMono (juce::AudioBuffer<float>& buffer) noexcept
{
    // Mono input keeps its level. Stereo becomes (left + right) x 0.70710677 in place, so 0.5 in
    // both channels gives about 0.707, while channel 1 stays as it was.
    if (buffer.getNumChannels() < 2)
        return;
    buffer.addFrom (0, 0, buffer, 1, 0, buffer.getNumSamples());
    buffer.applyGain (0, 0, buffer.getNumSamples(), 0.70710677f);
}

void AnalyserProcessor::processAudio (juce::AudioBuffer<float>& buffer)
{
    sumToMono (buffer);
    pushToTask (buffer.getReadPointer (0), buffer.getNumSamples());
}

void AnalyserProcessor::pushToTask (const float* samples, int numSamples) noexcept
{
    analysisTask.pushSamples (samples, numSamples);
}

void AnalyserProcessor::inputConnectionChanged (int, bool)
{
    analysisTask.resetRing();
}
