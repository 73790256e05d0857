#pragma once

#include <thrum/core/gui/LevelMeterComponent.h>
#include <thrum/graph/BaseProcessor.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/**
    The linear peak of the left and right channel of the last block that
    passed a graph end, published for its level meter. A one-channel block
    shows the same peak on both; a block marked clear shows 0 without its
    samples being read.
*/
struct IOProcessorPeaks
{
    void measure (const juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto numChannels = buffer.getNumChannels();
        for (int side = 0; side < 2; ++side)
        {
            auto peak = 0.0f;
            if (numChannels > 0 && buffer.getNumSamples() > 0 && ! buffer.hasBeenCleared())
                peak = buffer.getMagnitude (side % numChannels, 0, buffer.getNumSamples());
            levels[(size_t) side].store (peak);
        }
    }

    void reset() noexcept
    {
        for (auto& level : levels)
            level.store (0.0f);
    }

    std::array<std::atomic<float>, 2> levels { 0.0f, 0.0f };
};

/** The editor part of a graph end: one level meter over its peaks, placed after the knobs. */
inline bool addLevelMeter (juce::OwnedArray<juce::Component>& components, const IOProcessorPeaks& peaks)
{
    components.add (std::make_unique<LevelMeterComponent> (peaks.levels.data()));
    return false;
}

/** The input and output processors' layout: "on_off" alone, on. */
inline ParameterList createIOProcessorLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    return params;
}
