#pragma once

#include "BlockView.h"
#include "EllipticLowpass.h"
#include "SampleBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

namespace ferrox
{
/**
    Raises the rate of a block by an integer factor: zeros are inserted
    between the samples and the images they create are removed by a
    low-pass at the high rate (elliptic unless another filter of the same
    interface is given), with its passband edge at 0.995 of
    the low rate's Nyquist frequency. The output is scaled by the factor so
    the passband keeps its level.
*/
template <int FilterOrder, typename Lowpass = EllipticLowpass<FilterOrder>>
class IntegerUpsampler
{
public:
    /** Prepares for blocks described by processSpec (the low rate) and the given factor (1 or more). */
    void prepare (const juce::dsp::ProcessSpec& processSpec, int upsampleFactor)
    {
        factor = std::max (upsampleFactor, 1);
        upsampledBuffer.setMaxSize ((int) processSpec.numChannels, factor * (int) processSpec.maximumBlockSize);

        lowpass.setNumChannels ((int) processSpec.numChannels);
        lowpass.setCutoff (0.5f * (float) processSpec.sampleRate * 0.995f, (float) processSpec.sampleRate * (float) factor);
        lowpass.reset();

        upsampledBuffer.clear();
    }

    /**
        Returns a view of the up-sampled block, factor x block.numSamples long,
        valid until the next call. The block must not be longer than the
        maximum block size given to prepare().
    */
    BlockView process (const BlockView& block) noexcept
    {
        const auto numSamples = std::max (block.numSamples, 0);
        const auto numOut = factor * numSamples;
        jassert (numOut <= upsampledBuffer.getNumSamples());

        if (factor == 1)
        {
            for (int ch = 0; ch < block.numChannels; ++ch)
                std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + numSamples, upsampledBuffer.getWritePointer (ch));
            return BlockView { upsampledBuffer.getArrayOfWritePointers(), block.numChannels, numOut };
        }

        for (int ch = 0; ch < block.numChannels; ++ch)
        {
            const auto* in = block.getReadPointer (ch);
            auto* out = upsampledBuffer.getWritePointer (ch);
            std::fill (out, out + numOut, 0.0f);
            for (int n = 0; n < numSamples; ++n)
                out[factor * n] = in[n];
        }

        // The channels' filters side by side (the same samples as one by one).
        constexpr int maxLanes = 8;
        std::array<int, maxLanes> channels {};
        for (int first = 0; first < block.numChannels; first += maxLanes)
        {
            const auto count = std::min (maxLanes, block.numChannels - first);
            for (int i = 0; i < count; ++i)
                channels[(size_t) i] = first + i;
            lowpass.processBlocks (upsampledBuffer.getArrayOfWritePointers() + first, channels.data(), count, numOut);
        }

        const auto gain = (float) factor;
        for (int ch = 0; ch < block.numChannels; ++ch)
        {
            auto* out = upsampledBuffer.getWritePointer (ch);
            for (int n = 0; n < numOut; ++n)
                out[n] *= gain;
        }

        return BlockView { upsampledBuffer.getArrayOfWritePointers(), block.numChannels, numOut };
    }

private:
    int factor = 1;
    Lowpass lowpass;
    SampleBuffer<float> upsampledBuffer;
};
} // namespace ferrox
