/*
 * Writes one input into two mono member buffers, as left and right or, when the mode parameter is
 * non-zero, as mid and side. Normal and bypassed processing both size the buffers to the block,
 * fill them and end in publishOutputs; bypass splits left and right whatever the mode. The input
 * itself is only read.
 */
#include "StereoSplitter.h"

#include <thrum/graph/ProcessorStore.h>

StereoSplitter::StereoSplitter (juce::UndoManager* undoManager)
    : UtilityProcessor ("Stereo Splitter", createStereoModeLayout(), PortTypeList { PortType::Audio }, PortTypeList::uniform (2, PortType::Audio), undoManager)
{
    uiOptions.backgroundColour = juce::Colour { 0xFFD3D3D3 };
    uiOptions.powerColour = juce::Colour { 0xFFF20000 };
    uiOptions.description = "Splits a stereo signal into two mono signals.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    modeParam = getVTS().getRawParameterValue ("mode");
}

juce::String StereoSplitter::getPortName (int portIndex, bool isInput) const
{
    if (! isInput && portIndex == 0)
        return "Left/Mid Output";
    if (! isInput && portIndex == 1)
        return "Right/Side Output";
    return BaseProcessor::getPortName (portIndex, isInput);
}

void StereoSplitter::prepare (double, int samplesPerBlock)
{
    // Allocates for a full block, so that later resizing to samplesPerBlock or fewer reuses the
    // memory.
    firstOutput.setSize (1, samplesPerBlock);
    secondOutput.setSize (1, samplesPerBlock);
}

void StereoSplitter::publishOutputs()
{
    // The slots hold pointers, not copies, so the contents last only until the next block
    // overwrites them.
    outputBufferSlot (0) = &firstOutput;
    outputBufferSlot (1) = &secondOutput;
}

void StereoSplitter::splitLeftRight (const juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    firstOutput.copyFrom (0, 0, buffer, 0, 0, numSamples);
    // A mono input has no channel 1, so its channel 0 goes to both outputs.
    secondOutput.copyFrom (0, 0, buffer, buffer.getNumChannels() > 1 ? 1 : 0, 0, numSamples);
}

void StereoSplitter::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    firstOutput.setSize (1, numSamples, false, false, true);
    secondOutput.setSize (1, numSamples, false, false, true);

    const bool midSide = modeParam->load() != 0.0f;
    if (numSamples > 0)
    {
        if (! midSide)
        {
            splitLeftRight (buffer);
        }
        else if (buffer.getNumChannels() > 1)
        {
            // Mid = L + R and side = L - R, without halving, so the merger's halving restores L and R.
            firstOutput.copyFrom (0, 0, buffer, 1, 0, numSamples);
            // With L = 0.8 and R = 0.4, R goes to both outputs and is negated in the second;
            // adding L then gives mid 1.2 and side 0.4.
            secondOutput.copyFrom (0, 0, buffer, 1, 0, numSamples);
            secondOutput.applyGain (-1.0f);
            firstOutput.addFrom (0, 0, buffer, 0, 0, numSamples);
            secondOutput.addFrom (0, 0, buffer, 0, 0, numSamples);
        }
        else
        {
            // A single channel is taken as the mid at its own level. The side must be cleared, as
            // the resized buffer may still hold the previous block.
            firstOutput.copyFrom (0, 0, buffer, 0, 0, numSamples);
            secondOutput.clear();
        }
    }

    publishOutputs();
}

void StereoSplitter::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    firstOutput.setSize (1, numSamples, false, false, true);
    secondOutput.setSize (1, numSamples, false, false, true);
    if (numSamples > 0)
        splitLeftRight (buffer);
    publishOutputs();
}

FERROX_PROCESSOR_FACTORY (StereoSplitter);
