#pragma once

#include <xsimd/xsimd.hpp>

#include <emmintrin.h>

namespace ferrox
{
/** Four floats in an SSE2 register: the baseline every x86-64 build has. */
using FloatLanes = xsimd::batch<float, xsimd::sse2>;

namespace detail
{
    /** e^v = 2^k (1 + series): k the nearest integer to v / ln 2, series = e^r - 1 for the rest |r| <= ln 2 / 2. */
    struct ExponentParts
    {
        FloatLanes scale; // 2^k, exact
        FloatLanes series; // e^r - 1
    };

    inline ExponentParts exponentParts (FloatLanes v) noexcept
    {
        const auto k = _mm_cvtps_epi32 (v * FloatLanes (1.44269504f)); // nearest
        const FloatLanes kf = _mm_cvtepi32_ps (k);
        // ln 2 in two parts: k * ln2High is exact for the k that occur.
        const auto r = (v - kf * FloatLanes (0.693359375f)) - kf * FloatLanes (-2.12194440e-4f);
        // e^r - 1 = r + r^2 (1/2 + r/6 + ... + r^5/5040): r itself is exact, the
        // rounding of the rest is small against it.
        const auto r2 = r * r;
        const auto low = FloatLanes (1.0f / 2.0f) + r * FloatLanes (1.0f / 6.0f);
        const auto mid = FloatLanes (1.0f / 24.0f) + r * FloatLanes (1.0f / 120.0f);
        const auto high = FloatLanes (1.0f / 720.0f) + r * FloatLanes (1.0f / 5040.0f);
        const auto series = r + r2 * ((low + r2 * mid) + (r2 * r2) * high);
        const FloatLanes scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23));
        return { scale, series };
    }
} // namespace detail

/**
    e^v - 1 lane by lane for |v| <= 20, within 1.3e-7 relative (2.2 units in the last place): v = k ln 2 + r with
    |r| <= ln 2 / 2, e^r - 1 by its series to r^7 (the first term left out is
    below 2e-8 of it), then 2^k (e^r - 1) + (2^k - 1). Nothing cancels where
    e^v is near 1, so tanh formed from it is as good near 0 as elsewhere; and
    there is no branch, no overflow test and no division.
*/
inline FloatLanes expMinusOne (FloatLanes v) noexcept
{
    const auto [scale, series] = detail::exponentParts (v);
    return scale * series + (scale - FloatLanes (1.0f));
}

/**
    e^v lane by lane for |v| <= 87 (where 2^k stays a normal number), within
    2e-7 relative: the same reduction as expMinusOne, then 2^k (1 + (e^r - 1)).
    Unlike expMinusOne + 1 it keeps its relative accuracy for large negative v.
    No branch and no range test: clamp the argument first.
*/
inline FloatLanes fastExp (FloatLanes v) noexcept
{
    const auto [scale, series] = detail::exponentParts (v);
    return scale * (series + FloatLanes (1.0f));
}

/** tanh (v / 2) = (e^v - 1) / (e^v + 1); beyond |v| = 20 it is +-1 in single precision. */
inline FloatLanes tanhOfHalf (FloatLanes v) noexcept
{
    const auto q = expMinusOne (xsimd::clip (v, FloatLanes (-20.0f), FloatLanes (20.0f)));
    return q / (q + FloatLanes (2.0f));
}
} // namespace ferrox
