#include "RebufferedProcessor.h"

#include <algorithm>
#include <cstring>

namespace ferrox
{
template <typename SampleType>
void RebufferedProcessor<SampleType>::prepareRebuffering (const juce::dsp::ProcessSpec& spec)
{
    // A size of 0 would never fill a buffer, and processBlock() would never
    // make progress through the host's block.
    rebufferSize = std::max (1, prepare (spec));
    numChannels = (int) spec.numChannels;

    for (auto& buffer : buffers)
    {
        buffer.setMaxSize (numChannels, rebufferSize);
        buffer.clear();
    }

    writePosition = 0;
    currentBuffer = 0;
}

template <typename SampleType>
void RebufferedProcessor<SampleType>::processBlock (const BlockViewT<SampleType>& block) noexcept
{
    for (auto& buffer : buffers)
        buffer.setCurrentSize (block.numChannels, rebufferSize);

    // The buffers hold at most the prepared channel count; channels beyond it
    // have no delayed signal to play, so they are silenced rather than read
    // from storage that does not exist.
    const auto channelsToProcess = std::min (block.numChannels, buffers[0].getNumChannels());
    for (int ch = channelsToProcess; ch < block.numChannels; ++ch)
        std::fill (block.getWritePointer (ch), block.getWritePointer (ch) + block.numSamples, SampleType {});

    const auto sampleBytes = sizeof (SampleType);
    for (int done = 0; done < block.numSamples;)
    {
        const auto count = std::min (rebufferSize - writePosition, block.numSamples - done);

        auto& collecting = buffers[currentBuffer];
        auto& playing = buffers[1 - currentBuffer];

        for (int ch = 0; ch < channelsToProcess; ++ch)
        {
            auto* hostData = block.getWritePointer (ch) + done;
            std::memcpy (collecting.getWritePointer (ch) + writePosition, hostData, (size_t) count * sampleBytes);
            std::memcpy (hostData, playing.getReadPointer (ch) + writePosition, (size_t) count * sampleBytes);
        }

        writePosition += count;
        if (writePosition == rebufferSize)
        {
            processRebufferedBlock (BlockViewT<SampleType> { collecting });
            writePosition = 0;
            currentBuffer = 1 - currentBuffer;
        }

        done += count;
    }
}

template class RebufferedProcessor<float>;
} // namespace ferrox
