/*
 * Sizes and fills the output buffers of modulation processors. prepare() reserves storage for the
 * longest block, and the per-block methods then set the buffers' bounds for the block at hand, so
 * prepare() has to run first and again before longer blocks arrive. A bypassed block fills the
 * modulation buffer first, then the audio buffer with a copy or silence.
 */
#include "ModulationPorts.h"

namespace ferrox::modulation
{
void SourceOutput::prepare (int samplesPerBlock)
{
    preparedBlockSize = samplesPerBlock;
    buffer.setSize (1, samplesPerBlock);
    buffer.clear();
}

juce::AudioBuffer<float>& SourceOutput::write (const float* values, int numSamples)
{
    jassert (numSamples <= preparedBlockSize); // the graph splits longer blocks
    // The last flag keeps the allocation and moves only the bounds: after prepare (512) a
    // 64-sample block still sits in the 512-sample storage. Old contents may be lost, since the
    // copy overwrites the whole block.
    buffer.setSize (1, numSamples, false, false, true);
    if (numSamples > 0)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (0), values, numSamples);
    return buffer;
}

juce::AudioBuffer<float>& SourceOutput::silence (int numSamples)
{
    jassert (numSamples <= preparedBlockSize);
    makeSilent (buffer, numSamples);
    return buffer;
}

void ModulationPorts::prepare (int samplesPerBlock)
{
    preparedBlockSize = samplesPerBlock;
    modulation.setSize (1, samplesPerBlock);
    audioOutput.setSize (2, samplesPerBlock);
    modulation.clear();
    audioOutput.clear();
}

void ModulationPorts::sizeForBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) const
{
    jassert (numSamples <= preparedBlockSize); // the graph splits longer blocks
    buffer.setSize (numChannels, numSamples, false, false, true);
}

bool ModulationPorts::hasAudioInput (BaseProcessor& processor)
{
    // The connection is tested first, so an unconnected port's buffer is not asked for.
    return processor.isInputConnected (audioPort) && processor.getInputBuffer (audioPort).getNumChannels() > 0;
}

juce::AudioBuffer<float>& ModulationPorts::silentAudioOutput (int numSamples)
{
    jassert (numSamples <= preparedBlockSize);
    makeSilent (audioOutput, numSamples);
    return audioOutput;
}

void ModulationPorts::averageInput (BaseProcessor& processor, int numSamples)
{
    averageChannels (processor.getInputBuffer (modulationPort), modulation, numSamples);
}

void ModulationPorts::processBypassed (BaseProcessor& processor, int numSamples)
{
    sizeForBlock (modulation, 1, numSamples);
    if (processor.isInputConnected (modulationPort))
        averageInput (processor, numSamples);
    else
        makeSilent (modulation, numSamples);

    if (! hasAudioInput (processor))
    {
        silentAudioOutput (numSamples);
        return;
    }

    const auto& input = processor.getInputBuffer (audioPort);
    jassert (input.getNumSamples() <= preparedBlockSize);
    // Takes over the input's channel count and length, so a mono input gives a mono output.
    audioOutput.makeCopyOf (input, true);
}
} // namespace ferrox::modulation
