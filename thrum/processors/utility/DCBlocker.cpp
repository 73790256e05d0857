/*
 * Runs each channel in place through a state-variable filter and keeps the high-pass output. The
 * cutoff is read from its parameter once per block, and prepare must have given the filter its
 * sample rate first.
 */
#include "DCBlocker.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createDCBlockerLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createFreqParameter (params, { "freq", 0 }, "Frequency", 5.0f, 50.0f, 27.5f, 30.0f);
    return params;
}
} // namespace

DCBlocker::DCBlocker (juce::UndoManager* undoManager)
    : UtilityProcessor ("DC Blocker", createDCBlockerLayout(), undoManager)
{
    uiOptions.backgroundColour = juce::Colour { 0xFF555555 };
    uiOptions.powerColour = juce::Colour { 0xFFFFFF00 };
    uiOptions.description = "A DC blocking filter with adjustable cutoff frequency.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    freqParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("freq"));
    jassert (freqParam != nullptr);
}

void DCBlocker::prepare (double sampleRate, int samplesPerBlock)
{
    // Sets the filter up for two channels, so processAudio expects buffers with no more than two.
    filter.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
}

void DCBlocker::processAudio (juce::AudioBuffer<float>& buffer)
{
    // No smoothing: a new cutoff takes effect from the first sample of the block.
    filter.setCutoffFrequency (freqParam->getCurrentValue());

    const auto numSamples = buffer.getNumSamples();
    // The channel index selects the filter's memory for that channel, so one channel's samples
    // must not be run under the other's index.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = filter.processSample (ch, x[n]).highpass;
    }
}

FERROX_PROCESSOR_FACTORY (DCBlocker);
