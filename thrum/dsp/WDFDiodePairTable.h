#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace ferrox::wdft
{
/**
    A table of a diode pair's omega difference g (u) = omega (L + u) - omega (L - u)
    over the normalised wave u = |a| / Vt, for a circuit whose controls hold for a
    block: a lookup and a multiply-add in place of the omega evaluations on the
    chain from one sample to the next.

    The segments are spaced by the bits of u's float, 128 to an octave from 2^-8 to
    2^13, and interpolate linearly between exact values of g at their ends (the
    pair's own omegaDifference). Below the range g is taken as linear through 0;
    above it (|a| beyond about 200 Vt x 40) g is computed exactly. A segment is
    filled the first time a sample lands in it after L last changed, so a new
    control setting costs only the segments the signal visits.
*/
class DiodePairTable
{
public:
    /** Call before a block: the table starts over when the pair's L changed. */
    template <typename Pair>
    void follow (const Pair& pair) noexcept
    {
        const auto offset = pair.getOmegaOffset();
        if (generation != 0 && offset == tableOffset)
            return;

        tableOffset = offset;
        if (++generation == 0) // wrapped: no segment may look filled
        {
            for (auto& segment : segments)
                segment.generation = 0;
            generation = 1;
        }
        smallSlope = pair.omegaDifference (minimum) / minimum;
    }

    /** The pair's reflection of an incident wave a, its omega difference from the table. */
    template <typename Pair>
    inline typename Pair::Reflection reflection (const Pair& pair, float a) noexcept
    {
        return pair.reflectionWith (a, [this, &pair] (float u) { return difference (pair, u); });
    }

    /** The pair's reflected() with its omega difference from the table: writes and returns pair.wdf.b. */
    template <typename Pair>
    inline float reflect (Pair& pair) noexcept
    {
        const auto r = reflection (pair, pair.wdf.a);
        pair.wdf.b = pair.wdf.a - r.scale * r.difference;
        return pair.wdf.b;
    }

    template <typename Pair>
    inline float difference (const Pair& pair, float u) noexcept
    {
        if (u < minimum)
            return smallSlope * u;
        if (! (u < maximum)) // also a NaN
            return pair.omegaDifference (u);

        const auto bits = bitsOf (u);
        const auto index = (size_t) ((bits >> keyShift) - firstKey);
        const auto& segment = segments[index];
        if (segment.generation != generation)
            fill (pair, index);
        return segment.value + segment.slope * (u - floatOf (bits & startMask));
    }

private:
    static constexpr int keyShift = 16; // 23 mantissa bits less 7 for the segment within an octave
    static constexpr uint32_t startMask = ~((1u << keyShift) - 1u);
    static constexpr uint32_t firstKey = (127u - 8u) << 7; // 2^-8
    static constexpr uint32_t endKey = (127u + 13u) << 7; // 2^13
    static constexpr float minimum = 0x1p-8f, maximum = 0x1p13f;

    struct Segment
    {
        float value, slope;
        uint32_t generation;
    };

    static uint32_t bitsOf (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    static float floatOf (uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    template <typename Pair>
    void fill (const Pair& pair, size_t index) noexcept
    {
        const auto key = firstKey + (uint32_t) index;
        const auto start = floatOf (key << keyShift), end = floatOf ((key + 1u) << keyShift);
        const auto g0 = pair.omegaDifference (start), g1 = pair.omegaDifference (end);
        segments[index] = { g0, (g1 - g0) / (end - start), generation };
    }

    std::array<Segment, endKey - firstKey> segments {};
    uint32_t generation = 0;
    float tableOffset = 0.0f, smallSlope = 0.0f;
};
} // namespace ferrox::wdft
