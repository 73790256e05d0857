#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ferrox::processors
{
/** Sizes the buffer to one channel of numSamples and zeroes it unless it is marked clear already. */
void makeSilent (juce::AudioBuffer<float>& buffer, int numSamples);

/**
    Writes the average of source's channels over numSamples into channel 0 of
    destination (sized by the caller): channel 0 copied (silence when the
    source is marked clear), the others added, the sum scaled by 1/N.
*/
void averageChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples);

/**
    Writes the sum of in's channels over in's sample count into channel 0 of
    out (sized by the caller, marked not clear): channel 0 copied unless both
    are the same memory, the others added; the sum is then multiplied by gain
    unless gain is exactly 1. A negative gain stands for 1 / (channels of in),
    giving the channel mean.
*/
void sumToMonoWithGain (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, float gain);
} // namespace ferrox::processors
