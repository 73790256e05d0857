#pragma once

#include "BlockView.h"
#include "SampleBuffer.h"

#include <juce_dsp/juce_dsp.h>

namespace ferrox
{
/**
    Runs an algorithm that needs blocks of one fixed size inside a host that
    delivers blocks of any size. Input is collected in one buffer while the
    other, already processed as a whole, is played out; the buffers swap each
    time one is full. The price is a fixed latency of getRebufferSize() samples,
    during which the output is silent after preparation.

    Subclasses return the size they want from prepare() and process each full
    buffer in processRebufferedBlock(). The owner calls prepareRebuffering()
    from its own prepare and processBlock() from its audio callback.
*/
template <typename SampleType>
class RebufferedProcessor
{
public:
    RebufferedProcessor() = default;
    virtual ~RebufferedProcessor() = default;

    /** The fixed block size, which is also the latency in samples. */
    virtual int getRebufferSize() const noexcept { return rebufferSize; }

    /** Prepares the subclass, then sizes and clears both buffers. */
    void prepareRebuffering (const juce::dsp::ProcessSpec& spec);

    /** Replaces the block's samples with the processed stream, delayed by getRebufferSize() samples. */
    void processBlock (const BlockViewT<SampleType>& block) noexcept;

    /** Drops the samples collected and those waiting to be played (both buffers silent, position 0). */
    void clearRebuffering() noexcept
    {
        for (auto& buffer : buffers)
            buffer.clear();
        writePosition = 0;
    }

protected:
    /** Prepares the subclass and returns the block size it wants to process. */
    virtual int prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Processes exactly getRebufferSize() samples of every channel, in place. */
    virtual void processRebufferedBlock (const BlockViewT<SampleType>& block) noexcept = 0;

    int rebufferSize = 0;
    int numChannels = 0;
    SampleBuffer<SampleType> buffers[2];
    int writePosition = 0;
    int currentBuffer = 0;
};

extern template class RebufferedProcessor<float>;
} // namespace ferrox
