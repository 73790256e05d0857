#pragma once

#include "SampleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ferrox
{
/** A non-owning view of one block of audio: channel pointers, channel count and sample count. */
template <typename SampleType>
struct BlockViewT
{
    BlockViewT() = default;

    BlockViewT (SampleType* const* channels, int channelCount, int sampleCount) noexcept
        : numChannels (std::min (channelCount, SampleBuffer<SampleType>::maxChannels)),
          numSamples (sampleCount)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[(size_t) ch] = channels[ch];
    }

    /** A view over a buffer; a negative sample count takes the buffer's whole length. */
    explicit BlockViewT (SampleBuffer<SampleType>& buffer, int sampleCount = -1) noexcept
        : BlockViewT (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                      sampleCount < 0 ? buffer.getNumSamples() : sampleCount)
    {
    }

    /** A view over a JUCE buffer; a negative sample count takes the buffer's whole length. */
    explicit BlockViewT (juce::AudioBuffer<SampleType>& buffer, int sampleCount = -1) noexcept
        : BlockViewT (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                      sampleCount < 0 ? buffer.getNumSamples() : sampleCount)
    {
    }

    [[nodiscard]] SampleType* getWritePointer (int channel) const noexcept { return channelPointers[(size_t) channel]; }
    [[nodiscard]] const SampleType* getReadPointer (int channel) const noexcept { return channelPointers[(size_t) channel]; }
    [[nodiscard]] SampleType* const* getArrayOfWritePointers() const noexcept { return channelPointers.data(); }

    int numChannels = 0;
    int numSamples = 0;
    std::array<SampleType*, SampleBuffer<SampleType>::maxChannels> channelPointers {};
};

using BlockView = BlockViewT<float>;
} // namespace ferrox
