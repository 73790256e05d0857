#include <gtest/gtest.h>

#include <thrum/processors/tone/ImpulseResponsePath.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;

/**
    A stereo room-like response longer than the convolution's head: a
    decaying noise whose ends lie well above the trimming threshold, so that
    the path plays all of it.
*/
juce::AudioBuffer<float> makeLongResponse (int length)
{
    juce::AudioBuffer<float> ir (2, length);
    juce::Random random (31);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
            ir.setSample (ch, n, (random.nextFloat() * 1.6f + 0.2f) * (random.nextBool() ? 1.0f : -1.0f)
                                     * std::exp (-2.0f * (float) n / (float) length));
    return ir;
}

/** The response as the path plays it: the louder channel's energy brought to 1/64. */
std::vector<std::vector<double>> playedResponse (const juce::AudioBuffer<float>& ir)
{
    auto energy = 0.0;
    for (int ch = 0; ch < ir.getNumChannels(); ++ch)
    {
        auto channelEnergy = 0.0;
        for (int n = 0; n < ir.getNumSamples(); ++n)
            channelEnergy += juce::square ((double) ir.getSample (ch, n));
        energy = std::max (energy, channelEnergy);
    }
    std::vector<std::vector<double>> played (2, std::vector<double> ((size_t) ir.getNumSamples()));
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < ir.getNumSamples(); ++n)
            played[(size_t) ch][(size_t) n] = ir.getSample (ch, n) * 0.125 / std::sqrt (energy);
    return played;
}
} // namespace

/**
    A response longer than the convolution's head is played in two
    partitionings, the tail's processed late by its own offset in the
    response: together they must give the direct convolution, sample for
    sample, with no latency, whatever the block lengths the host sends.
*/
TEST (ImpulseResponsePath, ALongResponsePlaysAsTheDirectConvolutionWithoutLatency)
{
    constexpr int irLength = 20000; // beyond the head of 16384 samples
    constexpr int inputLength = 24000;
    constexpr int settled = 2400; // past the gain's first 10 ms ramp

    const auto ir = makeLongResponse (irLength);
    const auto played = playedResponse (ir);

    juce::AudioBuffer<float> input (2, inputLength);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < inputLength; ++n)
            input.setSample (ch, n, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    struct BlockPattern
    {
        const char* name;
        std::vector<int> lengths; ///< repeated over the input
    };
    const std::vector<BlockPattern> patterns { { "prepared blocks", { preparedBlock } },
                                               { "uneven blocks", { 512, 100, 333, 1, 511, 64 } } };

    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE (pattern.name);
        juce::dsp::ConvolutionMessageQueue queue;
        ferrox::tone::ImpulseResponsePath path (queue);
        auto copy = ir;
        path.loadIRBuffer (std::move (copy), rate);
        path.prepare (rate, preparedBlock);

        auto output = input;
        for (int start = 0, i = 0; start < inputLength; ++i)
        {
            const auto length = std::min (pattern.lengths[(size_t) i % pattern.lengths.size()], inputLength - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            path.process (block, 1.0f, 0.0f);
            start += length;
        }

        // Every third output sample from the settled one on, across the head's end.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto peak = 0.0, worst = 0.0;
            for (int n = settled; n < inputLength; n += 3)
            {
                auto expected = 0.0;
                for (int k = std::max (0, n - irLength + 1); k <= n; ++k)
                    expected += (double) input.getSample (ch, k) * played[(size_t) ch][(size_t) (n - k)];
                peak = std::max (peak, std::abs (expected));
                worst = std::max (worst, std::abs (expected - (double) output.getSample (ch, n)));
            }
            EXPECT_LT (worst, 1.0e-5 * peak) << "channel " << ch;
        }
    }
}
