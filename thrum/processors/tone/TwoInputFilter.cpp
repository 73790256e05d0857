/*
 * Handles the buffers around a filter that has an audio and a control input. For each block it
 * averages the control input into one channel, sizes the outputs, runs the derived filter's
 * processChunk piece by piece and finally publishes pointers to its own buffers. The control
 * buffer is shared: the filter may scale it in place, and a level output publishes that same
 * buffer. prepareBuffers has to come first, since it sets the piece length.
 */
#include "TwoInputFilter.h"

#include <thrum/processors/common/PortBuffers.h>

namespace
{
// Returns the first Level port, or -1, which equals no port index, so every output then counts as
// audio.
int findLevelOutput (const PortTypeList& outputTypes)
{
    for (int port = 0; port < outputTypes.size(); ++port)
        if (outputTypes[port] == PortType::Level)
            return port;
    return -1;
}
} // namespace

TwoInputFilter::TwoInputFilter (const juce::String& storeName,
                                ParameterList&& layout,
                                PortType controlType,
                                const PortTypeList& outputTypes,
                                juce::StringArray outputNames,
                                juce::UndoManager* undoManager)
    : BaseProcessor (storeName, std::move (layout), PortTypeList { PortType::Audio, controlType }, outputTypes, undoManager),
      outputPortNames (std::move (outputNames)),
      levelOutputPort (findLevelOutput (outputTypes))
{
    jassert (outputTypes.size() <= maxOutputs);
    jassert (outputPortNames.isEmpty() || outputPortNames.size() == outputTypes.size());
}

juce::String TwoInputFilter::getPortName (int portIndex, bool isInput) const
{
    if (! isInput && juce::isPositiveAndBelow (portIndex, outputPortNames.size()))
        return outputPortNames[portIndex];
    return BaseProcessor::getPortName (portIndex, isInput);
}

void TwoInputFilter::prepareBuffers (int samplesPerBlock)
{
    // At least one sample, so the buffers are never empty.
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    for (auto& output : outputs)
    {
        output.setSize (maxChannels, preparedBlockSize);
        output.clear();
    }
    control.setSize (1, preparedBlockSize);
    control.clear();
}

bool TwoInputFilter::hasAudioInput()
{
    // The cable is checked first, so the input buffer is only asked for when the port is
    // connected.
    return isInputConnected (audioPort) && getInputBuffer (audioPort).getNumChannels() > 0;
}

int TwoInputFilter::getNumAudioChannels()
{
    return juce::jmin (maxChannels, getInputBuffer (audioPort).getNumChannels());
}

void TwoInputFilter::readControl (int numSamples)
{
    control.setSize (1, numSamples, false, false, true);
    // Without a cable the buffer is zeroed only if something has written to it since the last
    // clear.
    if (isInputConnected (controlPort))
        ferrox::processors::averageChannels (getInputBuffer (controlPort), control, numSamples);
    else if (! control.hasBeenCleared())
        control.clear();
}

void TwoInputFilter::scaleControlByDepth (const ferrox::SmoothedBufferValue<float>& depth, int start, int numSamples) noexcept
{
    if (control.hasBeenCleared())
        return; // zeros stay zeros, and the buffer keeps its clear mark

    // Only the control is offset by start; the depth's values are read from index 0, so the
    // smoother must have been advanced for this piece just before.
    auto* values = control.getWritePointer (0, start);
    if (depth.isRamping())
        juce::FloatVectorOperations::multiply (values, depth.getBuffer(), numSamples);
    else
        juce::FloatVectorOperations::multiply (values, depth.getCurrentValue(), numSamples);
}

void TwoInputFilter::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // The graph splits longer blocks; one that still arrives is run in
    // prepared-size pieces rather than overrunning the fixed buffers.
    jassert (numSamples <= preparedBlockSize);

    readControl (numSamples);

    const auto hasAudio = hasAudioInput();
    for (int port = 0; port < getNumOutputs(); ++port)
    {
        if (isLevelOutput (port))
            continue;
        // Resizing does not clear the old samples, so processChunk has to write every one.
        if (hasAudio)
            outputs[(size_t) port].setSize (getNumAudioChannels(), numSamples, false, false, true);
        else
            ferrox::processors::makeSilent (outputs[(size_t) port], numSamples);
    }

    // A block of 1200 with 512 prepared runs as 512, 512 and 176. The minimum of 1 keeps the loop
    // advancing while nothing is prepared.
    const auto chunkSize = juce::jmax (1, preparedBlockSize);
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (start, juce::jmin (chunkSize, numSamples - start), hasAudio);

    publishOutputs();
}

void TwoInputFilter::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // Only a level output passes its input on; the depth does not apply.
    if (levelOutputPort >= 0)
        readControl (numSamples);

    const auto hasAudio = hasAudioInput();
    for (int port = 0; port < getNumOutputs(); ++port)
    {
        if (isLevelOutput (port))
            continue;
        // The copy takes the input's own channel count and length, without the limit of two
        // channels that processAudio applies.
        if (hasAudio)
            outputs[(size_t) port].makeCopyOf (getInputBuffer (audioPort), true);
        else
            ferrox::processors::makeSilent (outputs[(size_t) port], numSamples);
    }

    publishOutputs();
}

void TwoInputFilter::publishOutputs() noexcept
{
    // The slots receive addresses, not copies, so the published samples last only until the next
    // block overwrites these buffers.
    for (int port = 0; port < getNumOutputs(); ++port)
        outputBufferSlot (port) = isLevelOutput (port) ? &control : &outputs[(size_t) port];
}
