#pragma once

#include <thrum/core/gui/LevelDetectorVisualizer.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace ferrox::processors
{
/**
    Feeds a block into an envelope follower's display: input channel 0 into
    trace 0, the level into trace 1. Audio thread; allocates nothing.
*/
inline void pushDetectorTraces (ferrox::compressor::LevelDetectorVisualizer& display, const juce::AudioBuffer<float>& input,
                                const juce::AudioBuffer<float>& level, int numSamples) noexcept
{
    if (input.getNumChannels() > 0)
    {
        const auto* samples = input.getReadPointer (0);
        for (int n = 0; n < numSamples; ++n)
            display.pushSample (0, samples[n]);
    }

    const auto* levels = level.getReadPointer (0);
    for (int n = 0; n < numSamples; ++n)
        display.pushSample (1, levels[n]);
}
} // namespace ferrox::processors
