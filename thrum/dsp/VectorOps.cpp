/*
 * Computes a dot product and an absolute peak over float arrays, with a scalar loop for short
 * inputs and, for longer ones, four-lane groups followed by a scalar tail. The dot product picks a
 * load mode per pointer, since its two arrays can be misaligned by different amounts. The peak
 * search has one pointer, so it steps that up to a boundary instead.
 */
#include "VectorOps.h"

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstdint>

namespace ferrox::VectorOps
{
namespace
{
    using Batch = xsimd::batch<float, xsimd::sse2>;
    constexpr int laneCount = (int) Batch::size;

    // Below this length the set-up of the vector loop costs more than it saves.
    constexpr int minVectorLength = 8;

    bool isAligned (const float* p) noexcept
    {
        return reinterpret_cast<std::uintptr_t> (p) % Batch::arch_type::alignment() == 0;
    }

    // The load modes are template parameters, so alignment is decided once per call, outside the
    // loop. An aligned start stays aligned because each group advances 16 bytes.
    template <typename LoadA, typename LoadB>
    Batch sumProducts (const float* a, const float* b, int numGroups) noexcept
    {
        Batch sum (0.0f);
        for (int g = 0; g < numGroups; ++g)
            sum += Batch::load (a + g * laneCount, LoadA {}) * Batch::load (b + g * laneCount, LoadB {});
        return sum;
    }
} // namespace

float innerProduct (const float* a, const float* b, int n) noexcept
{
    if (n <= 0)
        return 0.0f;

    if (n < minVectorLength)
    {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += a[i] * b[i];
        return sum;
    }

    // For n = 11 this gives 2 groups: the vector loop covers elements 0 to 7 and the tail adds 8
    // to 10.
    const auto numGroups = n / laneCount;
    const auto aAligned = isAligned (a);
    const auto bAligned = isAligned (b);

    Batch lanes;
    if (aAligned && bAligned)
        lanes = sumProducts<xsimd::aligned_mode, xsimd::aligned_mode> (a, b, numGroups);
    else if (aAligned)
        lanes = sumProducts<xsimd::aligned_mode, xsimd::unaligned_mode> (a, b, numGroups);
    else if (bAligned)
        lanes = sumProducts<xsimd::unaligned_mode, xsimd::aligned_mode> (a, b, numGroups);
    else
        lanes = sumProducts<xsimd::unaligned_mode, xsimd::unaligned_mode> (a, b, numGroups);

    alignas (16) float l[laneCount];
    lanes.store_aligned (l);
    // Float addition is not associative, so another pairing could change the last bits of the
    // result.
    auto sum = (l[1] + l[3]) + (l[0] + l[2]);

    for (int i = numGroups * laneCount; i < n; ++i)
        sum += a[i] * b[i];

    return sum;
}

float findAbsoluteMaximum (const float* x, int n) noexcept
{
    float result = 0.0f;
    int i = 0;

    // A float pointer with its natural 4-byte alignment reaches a boundary within three steps, so
    // with n at least 8 the walk needs no bounds check.
    if (n >= minVectorLength)
    {
        // Walk up to the first 16-byte boundary so the vector loop can use aligned loads.
        for (; ! isAligned (x + i); ++i)
            result = std::fmax (result, std::abs (x[i]));

        // With n = 8 and x 4 bytes past a boundary, i is 3 and vectorEnd is 7, leaving one element
        // for the tail.
        const auto vectorEnd = i + ((n - i) / laneCount) * laneCount;
        Batch lanes (0.0f);
        for (; i < vectorEnd; i += laneCount)
            lanes = xsimd::max (lanes, xsimd::abs (Batch::load_aligned (x + i)));

        alignas (16) float l[laneCount];
        lanes.store_aligned (l);
        for (auto lane : l)
            result = std::fmax (result, lane);
    }

    // Handles the whole input when the vector branch was skipped.
    for (; i < n; ++i)
        result = std::fmax (result, std::abs (x[i]));

    return result;
}
} // namespace ferrox::VectorOps
