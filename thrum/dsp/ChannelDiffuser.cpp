/*
 * Delays eight channels through ring buffers, shuffles them and mixes them into one output frame.
 * prepare draws the random layout, and setDelaySize turns it into read positions counted from the
 * current write index, so it has to be called after each prepare. processFrame then moves the
 * write and read positions down together, which keeps each distance, and so each delay, fixed.
 */
#include "ChannelDiffuser.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>

namespace ferrox::Reverb
{
void ChannelDiffuser::prepare (double sampleRate)
{
    std::random_device seedSource;
    std::mt19937 generator { seedSource() };
    prepare (sampleRate, generator);
}

// The same seed gives the same layout only while the order of the draws stays as it is: the
// shuffle first, then three draws per channel.
void ChannelDiffuser::prepare (double sampleRate, std::mt19937& generator)
{
    delayScale = (float) sampleRate / 1000.0f;

    for (int i = 0; i < numChannels; ++i)
        channelOrder[(size_t) i] = i;
    for (int i = 1; i < numChannels; ++i)
    {
        std::uniform_int_distribution<int> pick (0, i);
        std::swap (channelOrder[(size_t) i], channelOrder[(size_t) pick (generator)]);
    }

    for (int j = 0; j < numChannels; ++j)
    {
        rings[(size_t) j].fill (0.0f);
        writeIndex = 0;

        // Channel j's delay lies in [(j+1)/9, (j+2)/9) of the size, so the
        // eight delays are spread over the whole size without coinciding.
        const auto d1 = (double) generator();
        const auto d2 = (double) generator();
        // d2 supplies the high 32 bits and d1 the low ones, giving a fraction of the range.
        const auto u = (d1 + d2 * 4294967296.0) * 0x1p-64;
        const auto low = (j + 1) / 9.0;
        const auto high = (j + 2) / 9.0;
        relativeDelays[(size_t) j] = (float) (low + (high - low) * u);

        polarities[(size_t) j] = (int32_t) generator() >= 0 ? 1.0f : -1.0f;
    }
}

void ChannelDiffuser::setDelaySize (float sizeMs) noexcept
{
    for (size_t j = 0; j < (size_t) numChannels; ++j)
    {
        // At 48 kHz delayScale is 48, so for 50 ms channel 0 gets about 267 to 533 samples. The
        // floor of one sample keeps a read off the slot written in the same frame.
        const auto delaySamples = relativeDelays[j] * sizeMs * delayScale;
        readPositions[j] = std::fmod ((float) writeIndex + std::max (delaySamples, 1.0f), (float) ringSize);
    }
}

const ChannelDiffuser::Frame& ChannelDiffuser::processFrame (const Frame& input) noexcept
{
    for (size_t i = 0; i < (size_t) numChannels; ++i)
        rings[i][(size_t) writeIndex] = input[i];

    writeIndex = writeIndex == 0 ? ringSize - 1 : writeIndex - 1;

    alignas (16) Frame delayed;
    for (size_t j = 0; j < (size_t) numChannels; ++j)
    {
        auto& readPos = readPositions[j];
        // The delay belongs to output slot j, not to the ring it reads; the cast drops the
        // position's fraction.
        delayed[j] = rings[(size_t) channelOrder[j]][(size_t) readPos];
        // Wraps without going negative: 0.25 becomes 262143.25, still inside the ring.
        readPos = readPos >= 1.0f ? readPos - 1.0f : readPos + (float) (ringSize - 1);
    }

    // 8-point Hadamard as two 4-point ones: [H4 H4; H4 -H4].
    using Batch = xsimd::batch<float, xsimd::sse2>;
    const auto hadamard4 = [] (const float* x) {
        alignas (16) const float h[4] = { x[0] + x[1] + x[2] + x[3],
                                          x[0] - x[1] + x[2] - x[3],
                                          x[0] + x[1] - x[2] - x[3],
                                          x[0] - x[1] - x[2] + x[3] };
        return Batch::load_aligned (h);
    };

    const auto hA = hadamard4 (delayed.data());
    const auto hB = hadamard4 (delayed.data() + 4);
    const Batch scale (0.35355338f);

    ((hA + hB) * scale * Batch::load_unaligned (polarities.data())).store_unaligned (output.data());
    ((hA - hB) * scale * Batch::load_unaligned (polarities.data() + 4)).store_unaligned (output.data() + 4);

    return output;
}
} // namespace ferrox::Reverb
