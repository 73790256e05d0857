#pragma once

#include "BlockView.h"
#include "ResamplerBank.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace ferrox
{
/**
    Runs part of a signal path at a fixed internal sample rate, whatever the
    host's rate: resampleIn() takes a host block up to the internal rate,
    the caller processes the returned block in place, and resampleOut() takes
    it back down to exactly the host block's length.

    The down resamplers deliver a sample more or fewer than the host block
    from time to time. A surplus sample is carried into the next block; a
    missing last sample repeats the last processed value, so the host never
    gets unprocessed input back. A block that is off by two or more samples
    (the first block after prepare, while the resamplers fill up) comes back
    as silence.

    ResamplerType is any ResamplingTypes::BaseResampler that can be default
    constructed.

    maxCarriedSamples above 1 turns the carry into a short queue per channel:
    every surplus sample (up to that many) is kept and handed out first in
    the next block, and a block is only silenced when even the queue cannot
    make up the shortfall by one sample. Converters whose counts wander by
    two or more samples from block to block (libsamplerate, or any pair of
    conversions whose down ratio is above about 2) then give an unbroken
    signal, a few samples later, instead of a silent block now and then.
*/
template <typename ResamplerType, int maxCarriedSamples = 1>
class ResamplingStage
{
public:
    /**
        Prepares both directions for the host's rate, block size and channel
        count and the internal rate, and drops all history. The ratio of the
        internal to the host rate must stay below ResamplerBank::bufferBlocks.
    */
    void prepare (const juce::dsp::ProcessSpec& processSpec, double targetSampleRate)
    {
        const auto ratio = targetSampleRate / processSpec.sampleRate;
        jassert (ratio < (double) ResamplerBank<ResamplerType>::bufferBlocks);

        inputBank.prepare (processSpec, ratio);
        outputBank.prepare (processSpec, 1.0 / ratio);

        carriedSamples.assign ((size_t) processSpec.numChannels * (size_t) maxCarriedSamples, 0.0f);
        hasCarriedSamples = false;
        numCarried = 0;
        heldSamples.assign ((size_t) processSpec.numChannels, 0.0f);
        hostSampleRate = processSpec.sampleRate;
    }

    /**
        Resamples a host-rate block to the internal rate. The returned view
        points into the stage's own buffer and stays valid until the next
        resampleIn() or prepare().
    */
    BlockView resampleIn (const BlockView& hostBlock) noexcept
    {
        const auto numSamples = runBank (inputBank, hostBlock);
        return BlockView { inputBank.buffer, numSamples };
    }

    /** Resamples a processed internal-rate block back into every sample of hostBlock. */
    void resampleOut (const BlockView& internalBlock, const BlockView& hostBlock) noexcept
    {
        if constexpr (maxCarriedSamples > 1)
            resampleOutQueued (internalBlock, hostBlock);
        else
            resampleOutCarryingOne (internalBlock, hostBlock);
    }

private:
    void resampleOutCarryingOne (const BlockView& internalBlock, const BlockView& hostBlock) noexcept
    {
        const auto delivered = runBank (outputBank, internalBlock);
        const auto hostSamples = hostBlock.numSamples;
        jassert (hostBlock.numChannels <= (int) carriedSamples.size());
        const auto numChannels = std::min (hostBlock.numChannels, (int) carriedSamples.size());

        if (hostSamples <= 0)
            return;

        if (std::abs (delivered - hostSamples) >= 2)
        {
            // Nothing usable came back: silence, and no stale carried sample
            // from before the gap either.
            for (int ch = 0; ch < numChannels; ++ch)
                std::fill (hostBlock.getWritePointer (ch), hostBlock.getWritePointer (ch) + hostSamples, 0.0f);
            hasCarriedSamples = false;
            std::fill (heldSamples.begin(), heldSamples.end(), 0.0f);
            return;
        }

        int start = 0;
        if (hasCarriedSamples)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                hostBlock.getWritePointer (ch)[0] = carriedSamples[(size_t) ch];
            hasCarriedSamples = false;
            start = 1;
        }

        const auto need = hostSamples - start;
        const auto toCopy = std::min (delivered, need);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* source = outputBank.buffer.getReadPointer (ch);
            auto* destination = hostBlock.getWritePointer (ch);
            std::copy (source, source + toCopy, destination + start);

            // One sample short: repeat the last processed value; the surplus of
            // a later block restores the timing.
            const auto written = start + toCopy;
            const auto last = written > 0 ? destination[written - 1] : heldSamples[(size_t) ch];
            std::fill (destination + written, destination + hostSamples, last);

            heldSamples[(size_t) ch] = destination[hostSamples - 1];
        }

        if (delivered > need)
        {
            // Keep the newest sample for the next block; with two surplus
            // samples (only right after a carried one) the one between is dropped.
            for (int ch = 0; ch < numChannels; ++ch)
                carriedSamples[(size_t) ch] = outputBank.buffer.getReadPointer (ch)[delivered - 1];
            hasCarriedSamples = true;
        }
    }

    void resampleOutQueued (const BlockView& internalBlock, const BlockView& hostBlock) noexcept
    {
        const auto delivered = runBank (outputBank, internalBlock);
        const auto hostSamples = hostBlock.numSamples;
        const auto numChannels = std::min (hostBlock.numChannels, (int) heldSamples.size());

        if (hostSamples <= 0)
            return;

        if (numCarried + delivered < hostSamples - 1)
        {
            // The converters are still filling: silence, and nothing from before the gap.
            for (int ch = 0; ch < numChannels; ++ch)
                std::fill (hostBlock.getWritePointer (ch), hostBlock.getWritePointer (ch) + hostSamples, 0.0f);
            numCarried = 0;
            std::fill (heldSamples.begin(), heldSamples.end(), 0.0f);
            return;
        }

        const auto fromQueue = std::min (numCarried, hostSamples);
        const auto fromDelivered = std::min (delivered, hostSamples - fromQueue);
        const auto leftInQueue = numCarried - fromQueue;
        const auto leftDelivered = delivered - fromDelivered;
        const auto keep = std::min (leftInQueue + leftDelivered, maxCarriedSamples);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* queue = carriedSamples.data() + (size_t) ch * (size_t) maxCarriedSamples;
            const auto* source = outputBank.buffer.getReadPointer (ch);
            auto* destination = hostBlock.getWritePointer (ch);

            std::copy (queue, queue + fromQueue, destination);
            std::copy (source, source + fromDelivered, destination + fromQueue);

            // One sample short: repeat the last value; the queue then holds
            // one sample more from the next surplus on.
            const auto written = fromQueue + fromDelivered;
            const auto last = written > 0 ? destination[written - 1] : heldSamples[(size_t) ch];
            std::fill (destination + written, destination + hostSamples, last);
            heldSamples[(size_t) ch] = destination[hostSamples - 1];

            // What is left, oldest first; beyond the queue's room the oldest go.
            std::array<float, (size_t) maxCarriedSamples> left {};
            int count = 0;
            for (int i = 0; i < leftInQueue; ++i)
                left[(size_t) (count++ % maxCarriedSamples)] = queue[fromQueue + i];
            for (int i = 0; i < leftDelivered; ++i)
                left[(size_t) (count++ % maxCarriedSamples)] = source[fromDelivered + i];
            for (int i = 0; i < keep; ++i)
                queue[i] = left[(size_t) ((count - keep + i) % maxCarriedSamples)];
        }
        numCarried = keep;
    }

    /** Drives every channel of block through the bank and returns the count of the last channel. */
    static int runBank (ResamplerBank<ResamplerType>& bank, const BlockView& block) noexcept
    {
        const auto numChannels = std::min (block.numChannels, (int) bank.resamplers.size());
        const auto numSamples = (size_t) std::max (block.numSamples, 0);

        size_t produced = 0;
        for (int ch = 0; ch < numChannels; ++ch)
            produced = bank.resamplers[(size_t) ch].process (block.getReadPointer (ch), bank.buffer.getWritePointer (ch), numSamples);
        return (int) produced;
    }

    ResamplerBank<ResamplerType> inputBank;
    ResamplerBank<ResamplerType> outputBank;
    double hostSampleRate = 0.0;
    std::vector<float> carriedSamples;
    bool hasCarriedSamples = false;
    int numCarried = 0;
    std::vector<float> heldSamples;
};
} // namespace ferrox
