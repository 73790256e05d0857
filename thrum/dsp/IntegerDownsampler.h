#pragma once

#include "EllipticLowpass.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ferrox
{
/**
    Lowers the rate of a signal by an integer factor: an low-pass at the high
    rate (elliptic unless another filter of the same interface is given), with its passband edge at 0.995 of the low rate's Nyquist
    frequency, removes what would alias, and every factor-th sample is kept.
*/
template <int FilterOrder, typename Lowpass = EllipticLowpass<FilterOrder>>
class IntegerDownsampler
{
public:
    /** Blocks up to this length are filtered in one stack buffer; longer ones sample by sample. */
    static constexpr int maxStackBlock = 4096;

    /** Prepares for input described by processSpec (the high rate) and the given factor (1 or more). */
    void prepare (const juce::dsp::ProcessSpec& processSpec, int downsampleFactor)
    {
        factor = std::max (downsampleFactor, 1);
        lowpass.setNumChannels ((int) processSpec.numChannels);
        lowpass.setCutoff (((float) processSpec.sampleRate / (float) factor) * 0.5f * 0.995f, (float) processSpec.sampleRate);
        lowpass.reset();
    }

    /**
        Writes numSamples / factor samples of one channel to out. Inputs past
        the last whole group of factor samples still go into the filter state,
        so short and long blocks give the same stream.
    */
    void process (const float* in, float* out, int channel, int numSamples) noexcept
    {
        numSamples = std::max (numSamples, 0);
        const auto numOut = numSamples / factor;

        if (factor == 1)
        {
            if (in != out)
                std::memmove (out, in, (size_t) numOut * sizeof (float));
            return;
        }

        if (numSamples <= maxStackBlock)
        {
            float filtered[maxStackBlock];
            std::copy (in, in + numSamples, filtered);
            lowpass.processBlock (filtered, numSamples, channel);

            for (int i = 0; i < numOut; ++i)
                out[i] = filtered[factor * (i + 1) - 1];
            return;
        }

        for (int i = 0; i < numOut; ++i)
        {
            float y = 0.0f;
            for (int j = 0; j < factor; ++j)
                y = lowpass.processSample (in[factor * i + j], channel);
            out[i] = y;
        }

        for (int n = numOut * factor; n < numSamples; ++n)
            lowpass.processSample (in[n], channel);
    }

    /**
        process() for several channels at once (channels[i] from in[i] to
        out[i]), their filters run side by side: the same samples, at a
        fraction of the cost when a processor lowers several streams.
    */
    void process (const float* const* in, float* const* out, const int* channels, int numChannels, int numSamples) noexcept
    {
        constexpr int maxChannels = 8;
        numSamples = std::max (numSamples, 0);
        if (factor == 1 || numChannels > maxChannels)
        {
            for (int i = 0; i < numChannels; ++i)
                process (in[i], out[i], channels[i], numSamples);
            return;
        }

        // Stretches of whole groups of factor samples, all channels' in 32 kB of stack.
        float filtered[maxStackBlock * 2];
        const auto stretch = std::max (maxStackBlock * 2 / std::max (numChannels, 1) / factor, 1) * factor;
        std::array<float*, maxChannels> blocks {};
        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto length = std::min (stretch, numSamples - start);
            for (int i = 0; i < numChannels; ++i)
            {
                blocks[(size_t) i] = filtered + i * length;
                std::copy (in[i] + start, in[i] + start + length, blocks[(size_t) i]);
            }
            lowpass.processBlocks (blocks.data(), channels, numChannels, length);

            const auto outStart = start / factor;
            for (int i = 0; i < numChannels; ++i)
                for (int j = 0; j < length / factor; ++j)
                    out[i][outStart + j] = blocks[(size_t) i][factor * (j + 1) - 1];
        }
    }

    /** process() for channels 0 .. numChannels - 1 (at most 8), from in[ch] to out[ch], side by side. */
    void process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept
    {
        static constexpr std::array<int, 8> channels { 0, 1, 2, 3, 4, 5, 6, 7 };
        if (numChannels > (int) channels.size())
        {
            for (int ch = 0; ch < numChannels; ++ch)
                process (in[ch], out[ch], ch, numSamples);
            return;
        }
        process (in, out, channels.data(), numChannels, numSamples);
    }

private:
    int factor = 1;
    Lowpass lowpass;
};
} // namespace ferrox
