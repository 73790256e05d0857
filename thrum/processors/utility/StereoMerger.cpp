/*
 * Combines two inputs into one stereo buffer, read as left and right or, when the mode parameter
 * is non-zero, as mid and side. processAudio reduces each connected input to mono in place, adds
 * it into the member output and publishes a pointer to that; with nothing connected it clears and
 * publishes the caller's buffer. Bypass ignores the mode and forwards one input.
 */
#include "StereoMerger.h"

#include <thrum/graph/ProcessorStore.h>

StereoMerger::StereoMerger (juce::UndoManager* undoManager)
    : UtilityProcessor ("Stereo Merger", createStereoModeLayout(), PortTypeList::uniform (2, PortType::Audio), PortTypeList { PortType::Audio }, undoManager)
{
    uiOptions.backgroundColour = juce::Colour { 0xFFD3D3D3 };
    uiOptions.powerColour = juce::Colour { 0xFF9E2A2A };
    uiOptions.description = "Merges two mono signals into a stereo signal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    // Points at the parameter's live atomic, read once per block; an ID that the layout lacks
    // would give null.
    modeParam = getVTS().getRawParameterValue ("mode");
}

juce::String StereoMerger::getPortName (int portIndex, bool isInput) const
{
    if (isInput && portIndex == 0)
        return "Left/Mid Input";
    if (isInput && portIndex == 1)
        return "Right/Side Input";
    return BaseProcessor::getPortName (portIndex, isInput);
}

void StereoMerger::prepare (double, int samplesPerBlock)
{
    output.setSize (2, samplesPerBlock);
}

void StereoMerger::reduceToMono (juce::AudioBuffer<float>& input) noexcept
{
    const auto numChannels = input.getNumChannels();
    if (numChannels < 2)
        return;
    // Channels (0.6, 0.2) sum to 0.8 and are scaled to 0.4. Only channel 0 holds the average
    // afterwards.
    for (int ch = 1; ch < numChannels; ++ch)
        input.addFrom (0, 0, input, ch, 0, input.getNumSamples());
    input.applyGain (1.0f / (float) numChannels);
}

void StereoMerger::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    output.setSize (2, numSamples, false, false, true);
    // The inputs are added on top of what is there, and setSize may leave old samples, so the
    // buffer must start silent.
    output.clear();

    const bool leftConnected = isInputConnected (0);
    const bool rightConnected = isInputConnected (1);
    if (! leftConnected && ! rightConnected)
    {
        buffer.clear();
        outputBufferSlot (0) = &buffer;
        return;
    }

    const bool midSide = modeParam->load() != 0.0f;
    if (leftConnected)
    {
        auto& a = getInputBuffer (0);
        reduceToMono (a);
        output.addFrom (0, 0, a, 0, 0, numSamples);
        if (midSide)
            output.addFrom (1, 0, a, 0, 0, numSamples);
    }

    if (rightConnected)
    {
        auto& b = getInputBuffer (1);
        reduceToMono (b);
        if (midSide)
        {
            output.addFrom (0, 0, b, 0, 0, numSamples);
            // Negated only after the left side has taken +S, so that the right side receives -S.
            b.applyGain (-1.0f);
        }
        output.addFrom (1, 0, b, 0, 0, numSamples);
    }

    // Mid 1.2 and side 0.4 give (1.6, 0.8), halved to left 0.8 and right 0.4; a lone input is not
    // halved.
    if (leftConnected && rightConnected)
        output.applyGain (0.5f);

    outputBufferSlot (0) = &output;
}

void StereoMerger::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    output.setSize (2, numSamples, false, false, true);
    output.clear();

    const auto sourcePort = isInputConnected (0) ? 0 : (isInputConnected (1) ? 1 : -1);
    if (sourcePort < 0)
    {
        buffer.clear();
        outputBufferSlot (0) = &buffer;
        return;
    }

    // A stereo source keeps its two channels here, while a mono one goes to both sides.
    const auto& source = getInputBuffer (sourcePort);
    output.addFrom (0, 0, source, 0, 0, numSamples);
    output.addFrom (1, 0, source, source.getNumChannels() > 1 ? 1 : 0, 0, numSamples);
    outputBufferSlot (0) = &output;
}

FERROX_PROCESSOR_FACTORY (StereoMerger);
