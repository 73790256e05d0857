/*
 * Rounds float samples to steps of 1/256 and, for bit depths up to 11, also squeezes them to that
 * many bits before writing them back in place. Each channel is cut into runs of up to 16 samples.
 * encodeBlock picks one shift per run by trial, and decodeBlock expands the codes and filters the
 * result. The filter memory passes from run to run and call to call through the caller's states,
 * so a channel's samples must arrive in order.
 */
#include "krusher.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr int blockLength = 16;
constexpr float quantiseScale = 256.0f;
constexpr float outputScale = 0.00390625f; // 1 / 256

constexpr uint16_t masks[16] = { 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767 };

/** The internal record of one encoded block. */
struct Bit_Reduction_Block
{
    uint8_t shift_amount = 0;
    int16_t data[blockLength] {};
};

/**
    The sample as a 16-bit step count. Inputs beyond the 16-bit range are
    clamped first: the graph does not clip between processors, and a wrapped
    conversion would turn a loud peak into its opposite.
*/
inline int16_t quantise (float x) noexcept
{
    const auto scaled = std::trunc (x * quantiseScale);
    if (! (scaled > -32768.0f)) // NaN too
        return scaled != scaled ? 0 : std::numeric_limits<int16_t>::min();
    if (scaled > 32767.0f)
        return std::numeric_limits<int16_t>::max();
    return (int16_t) scaled;
}

// The offset of 256 makes code 0 stand for -256. With v = 100, shift 5 and a 4-bit mask, 356 >> 5
// gives 11, which decodes to 352 - 256 = 96. At shift 4 the code 22 loses its top bit and becomes
// 6, which decodes to -160.
inline uint16_t encode (int16_t v, int shift, uint16_t mask) noexcept
{
    const auto biased = (uint16_t) (v + 256);
    return shift >= 16 ? 0 : (uint16_t) ((biased >> shift) & mask);
}

inline int16_t decode (uint16_t code, int shift) noexcept
{
    if (shift >= 16)
        return -256;
    return (int16_t) (uint16_t) (((uint32_t) code << shift) - 256u);
}

void encodeBlock (const int16_t* q, int n, int bitDepth, Bit_Reduction_Block& block) noexcept
{
    const auto mask = masks[bitDepth];
    auto bestShift = 0;
    auto bestError = std::numeric_limits<double>::infinity();
    // The largest shift puts the kept bits at the top of the 16-bit word. Small shifts keep fine
    // detail but wrap large values, so the summed squared error decides between them.
    for (int shift = 0; shift <= 16 - bitDepth; ++shift)
    {
        double error = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const auto diff = (double) (int16_t) (q[k] - decode (encode (q[k], shift, mask), shift));
            error += diff * diff;
        }
        // The strict comparison lets the smallest shift win a tie.
        if (error < bestError)
        {
            bestError = error;
            bestShift = shift;
        }
    }

    block.shift_amount = (uint8_t) bestShift;
    for (int k = 0; k < n; ++k)
        block.data[k] = (int16_t) encode (q[k], bestShift, mask);
}

void decodeBlock (const Bit_Reduction_Block& block, int16_t* q, int n, BR_Filter filter, Krusher_Bit_Reducer_Filter_State& state) noexcept
{
    auto p1 = state.p1, p2 = state.p2;
    for (int k = 0; k < n; ++k)
    {
        const int32_t d = decode ((uint16_t) block.data[k], block.shift_amount);
        int32_t s = 0;
        switch (filter)
        {
            case TYPE_0:
                q[k] = (int16_t) d;
                break;
            case TYPE_1:
                // p1 holds the output scaled by 16: feeding back 15/16 gives a gain of 16 for a
                // constant input, which the final shift by 4 removes, apart from rounding.
                s = d + ((15 * p1) >> 4);
                p1 = s;
                p2 = 0;
                q[k] = (int16_t) (s >> 4);
                break;
            case TYPE_2:
                // The feedback leaves 1 - 61/32 + 15/16 = 1/32, hence the shift by 5; in TYPE_3 it
                // leaves 1/64, hence the shift by 6.
                s = d + ((61 * p1) >> 5) - ((15 * p2) >> 4);
                p2 = p1;
                p1 = s;
                q[k] = (int16_t) (s >> 5);
                break;
            case TYPE_3:
                s = d + ((115 * p1) >> 6) - ((13 * p2) >> 4);
                p2 = p1;
                p1 = s;
                q[k] = (int16_t) (s >> 6);
                break;
            default:
                break;
        }
    }
    state.p1 = p1;
    state.p2 = p2;
}
} // namespace

extern "C" void krusher_bit_reduce_process_block (float** channels,
                                                  int numChannels,
                                                  int numSamples,
                                                  BR_Filter filter,
                                                  int bitDepth,
                                                  Krusher_Bit_Reducer_Filter_State* states)
{
    // Above 11 bits the samples are only quantised, and the filter states stay untouched.
    const auto reduces = bitDepth <= 11;
    if (bitDepth < 0)
        bitDepth = 0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = channels[ch];
        for (int start = 0; start < numSamples; start += blockLength)
        {
            const auto n = numSamples - start < blockLength ? numSamples - start : blockLength;
            int16_t q[blockLength];
            for (int k = 0; k < n; ++k)
                q[k] = quantise (x[start + k]);

            if (reduces)
            {
                Bit_Reduction_Block block;
                encodeBlock (q, n, bitDepth, block);
                decodeBlock (block, q, n, filter, states[ch]);
            }

            for (int k = 0; k < n; ++k)
                x[start + k] = (float) q[k] * outputScale;
        }
    }
}
