/*
 * Mixes multichannel blocks down to channel 0 of a buffer and prepares silent mono ones. JUCE's
 * cleared flag lets the silent cases skip work, so it has to stay truthful: getWritePointer()
 * drops it and clear() sets it.
 */
#include "PortBuffers.h"

namespace ferrox::processors
{
void averageChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples)
{
    const auto numChannels = source.getNumChannels();
    const auto numToRead = juce::jmin (numSamples, source.getNumSamples());
    jassert (numToRead == numSamples); // every cable carries the whole block

    if (numChannels == 0 || numToRead <= 0 || source.hasBeenCleared())
    {
        // Clears the whole destination, whereas the mixing path below writes channel 0 and leaves
        // other channels as they were.
        if (! destination.hasBeenCleared())
            destination.clear();
        return;
    }

    auto* average = destination.getWritePointer (0);
    juce::FloatVectorOperations::copy (average, source.getReadPointer (0), numToRead);
    for (int ch = 1; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (average, source.getReadPointer (ch), numToRead);
    if (numChannels > 1)
        juce::FloatVectorOperations::multiply (average, 1.0f / (float) numChannels, numToRead);

    // A source of 480 samples in a block of 512 leaves 32 stale samples, zeroed here.
    if (numToRead < numSamples)
        juce::FloatVectorOperations::clear (average + numToRead, numSamples - numToRead);
}

void sumToMonoWithGain (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, float gain)
{
    const auto numChannels = in.getNumChannels();
    const auto numSamples = in.getNumSamples();
    jassert (out.getNumSamples() >= numSamples && out.getNumChannels() >= 1);
    // Empty input leaves out untouched, unlike averageChannels().
    if (numChannels == 0 || numSamples <= 0)
        return;

    auto* sum = out.getWritePointer (0); // marks out as not clear
    if (sum != in.getReadPointer (0))
        juce::FloatVectorOperations::copy (sum, in.getReadPointer (0), numSamples);
    for (int ch = 1; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (sum, in.getReadPointer (ch), numSamples);

    // With two channels a gain of -1 becomes 0.5; with one it becomes 1 and the multiply is
    // skipped.
    if (gain < 0.0f)
        gain = 1.0f / (float) numChannels;
    if (gain != 1.0f)
        juce::FloatVectorOperations::multiply (sum, gain, numSamples);
}

void makeSilent (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The final true keeps memory that is already large enough; old samples are not preserved.
    buffer.setSize (1, numSamples, false, false, true);
    if (! buffer.hasBeenCleared())
        buffer.clear();
}
} // namespace ferrox::processors
