#pragma once

#include <cstdint>
#include <immintrin.h>
#include <type_traits>
#include <xsimd/xsimd.hpp>

namespace ferrox::neural
{
/**
    Fast logistic function for the LSTM gates: 1 / (1 + 2^v) with v = -z log2 e,
    2^v built from its integer part put into the float exponent and a
    fifth-order polynomial of the fraction. Within 1.1e-7 of the exact function
    for z in [-88, 88]; exactly 0.5 at 0 and exactly 1 from z = 16.64.

    v is clamped to [-126, 127] so that 2^n stays a normal float: the result is
    finite and inside [0, 1] for every finite or infinite input (a NaN stays a
    NaN). The exponent is built with float arithmetic and one conversion, so
    the AVX build needs no 256-bit integer instructions.
*/
template <typename Arch>
inline xsimd::batch<float, Arch> sigmoidApprox (xsimd::batch<float, Arch> z) noexcept
{
    using B = xsimd::batch<float, Arch>;

    // max and min return their second operand for a NaN, so a NaN passes through.
    const auto v = xsimd::min (B (127.0f), xsimd::max (B (-126.0f), z * B (-1.442695f)));

    const auto negative = v < B (0.0f);

    B n, e;
    if constexpr (std::is_same_v<Arch, xsimd::sse2>)
    {
        // Integer lanes are native here: n is trunc (v) plus the comparison
        // mask, which is -1 as an integer, and 2^n is (n + 127) << 23 itself,
        // which saves the select and the float round trip of the exponent.
        using I = xsimd::batch<std::int32_t, Arch>;
        const auto nInt = xsimd::to_int (v) + I (_mm_castps_si128 (negative));
        n = xsimd::to_float (nInt);
        e = xsimd::bitwise_cast<B> ((nInt + I (127)) << 23);
    }
    else
    {
        // No 256-bit integer arithmetic in plain AVX: (n + 127) * 2^23 is
        // exact in float, and its conversion has the bit pattern of 2^n.
        // The minus one is added through the comparison mask (truncated + 0 is
        // truncated, as truncated is never -0): a select here is turned by
        // the compiler into lane-by-lane branches when AVX2 is not enabled,
        // which made this function twice as slow.
        const __m256 truncated = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (v));
        n = _mm256_add_ps (truncated, _mm256_and_ps (negative, _mm256_set1_ps (-1.0f)));
        e = _mm256_castsi256_ps (_mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_add_ps (n, _mm256_set1_ps (127.0f)), _mm256_set1_ps (8388608.0f))));
    }

    const auto f = v - n;
    const auto f2 = f * f;

    const auto p = ((B (0.0018872349f) * f + B (0.008998386f)) * f2 + (B (0.055783067f) * f + B (0.24018413f))) * f2
                   + (B (0.6931472f) * f + B (1.0f));

    return B (1.0f) / (p * e + B (1.0f));
}

/**
    Fast tanh for the LSTM cell: an odd polynomial approximating sinh(z), then
    y / sqrt(1 + y^2) with the processor's reciprocal-square-root estimate and
    one Newton-Raphson step. Within 1.4e-5 of tanh for z in [-20, 20], exactly 0
    at 0, and 1 to float precision from about z = 10.

    The input is clamped to [-1800, 1800], below the point (about 1856) where
    y * y overflows; the result is clamped to [-1, 1], which the Newton step can
    overshoot by a rounding step. A NaN stays a NaN.
*/
template <typename Arch>
inline xsimd::batch<float, Arch> tanhApprox (xsimd::batch<float, Arch> z) noexcept
{
    using B = xsimd::batch<float, Arch>;

    const auto x = xsimd::min (B (1800.0f), xsimd::max (B (-1800.0f), z));
    const auto s = x * x;
    const auto y = (((s * B (0.00024315329f) + B (0.008181999f)) * s + B (0.16676994f)) * s + B (1.0f)) * x;

    const auto q = y * y + B (1.0f);
    const auto r0 = xsimd::rsqrt (q);
    const auto r = (r0 * B (-0.5f)) * ((q * r0) * r0 - B (3.0f));

    return xsimd::min (B (1.0f), xsimd::max (B (-1.0f), r * y));
}

/** The gate functions of the plug-in's LSTM layers: the fast approximations above. */
struct FastActivations
{
    template <typename Arch>
    static xsimd::batch<float, Arch> sigmoid (xsimd::batch<float, Arch> x) noexcept { return sigmoidApprox (x); }

    template <typename Arch>
    static xsimd::batch<float, Arch> tanh (xsimd::batch<float, Arch> x) noexcept { return tanhApprox (x); }
};

namespace detail
{
/**
    The constants of exactExp and exactTanh, one whole vector each (eight
    lanes, enough for either build), as bit patterns.
*/
struct alignas (32) ExactActivationConstants
{
    enum Index
    {
        invLog2,
        log2Hi,
        log2Lo,
        exp0,
        exp1,
        exp2,
        exp3,
        exp4,
        one,
        minLog,
        maxLog,
        infinity,
        tanhSmallLimit,
        tanh0,
        tanh1,
        tanh2,
        tanh3,
        tanh4,
        minusTwo,
        numConstants
    };

    std::uint32_t rows[numConstants][8];
};

inline constexpr ExactActivationConstants makeExactActivationConstants() noexcept
{
    constexpr std::uint32_t bits[ExactActivationConstants::numConstants] = {
        0x3fb8aa3bu, 0x3f318000u, 0xb95e8083u,                           // 1 / ln 2, ln 2 in two parts
        0x3f000000u, 0x3e2aa9a5u, 0x3d2aa957u, 0x3c098d8bu, 0x3ab778cfu, // exp polynomial
        0x3f800000u, 0xc2b0c0a5u, 0x42b0c0a5u, 0x7f800000u,              // 1, exp's range, infinity
        0x3f200000u,                                                     // 0.625
        0xbeaaaa99u, 0x3e088393u, 0xbd5c1e2du, 0x3ca9134eu, 0xbbbaf0eau, // tanh polynomial
        0xc0000000u                                                      // -2
    };
    ExactActivationConstants constants {};
    for (int i = 0; i < ExactActivationConstants::numConstants; ++i)
        for (auto& lane : constants.rows[i])
            lane = bits[i];
    return constants;
}

inline constexpr ExactActivationConstants exactActivationConstants = makeExactActivationConstants();

/**
    Reads the constants through a pointer the compiler cannot see through.
    Given the values, it rebuilds every constant vector at each use with a
    scalar load and a shuffle; from memory each is a plain operand of the
    arithmetic that uses it, which takes some 400 instructions out of a
    40-unit LSTM step that is bound by instruction throughput.
*/
inline const ExactActivationConstants* opaqueExactActivationConstants() noexcept
{
    const auto* constants = &exactActivationConstants;
    asm ("" : "+r"(constants));
    return constants;
}

template <typename Arch>
inline xsimd::batch<float, Arch> constantVector (const ExactActivationConstants* constants, ExactActivationConstants::Index index) noexcept
{
    return xsimd::bitwise_cast<xsimd::batch<float, Arch>> (xsimd::batch<std::uint32_t, Arch>::load_aligned (constants->rows[index]));
}
} // namespace detail

/**
    The SIMD library's single-precision exp, bit for bit: the same reduction
    by ln 2, polynomial and scaling, in the same order. Only the rounding of
    x / ln 2 is done by the processor's float-to-integer conversion (equal to
    the library's add-and-subtract rounding wherever the result is used) and
    the constants come from memory.
*/
template <typename Arch>
inline xsimd::batch<float, Arch> exactExp (xsimd::batch<float, Arch> self) noexcept
{
    using B = xsimd::batch<float, Arch>;
    using I = xsimd::batch<std::int32_t, Arch>;
    using C = detail::ExactActivationConstants;
    const auto* constants = detail::opaqueExactActivationConstants();
    const auto c = [constants] (C::Index index) { return detail::constantVector<Arch> (constants, index); };

    const auto kInt = xsimd::nearbyint_as_int (c (C::invLog2) * self);
    const auto k = xsimd::to_float (kInt);
    // The library's -k * c + x, written as x - k * c: the same rounding, one negation fewer.
    auto x = self - k * c (C::log2Hi);
    x = x - k * c (C::log2Lo);

    auto y = c (C::exp4);
    y = x * y + c (C::exp3);
    y = x * y + c (C::exp2);
    y = x * y + c (C::exp1);
    y = x * y + c (C::exp0);
    x = (y * (x * x) + x) + c (C::one);

    const auto scale = xsimd::bitwise_cast<B> ((kInt + I (127)) << 23);
    x = xsimd::select (self <= c (C::minLog), B (0.0f), x * scale);
    return xsimd::select (self >= c (C::maxLog), c (C::infinity), x);
}

/**
    The SIMD library's single-precision tanh, bit for bit: its odd polynomial
    below |x| = 0.625, 1 - 2 / (1 + exp (2 |x|)) above, each side evaluated
    only when a lane needs it, over exactExp.
*/
template <typename Arch>
inline xsimd::batch<float, Arch> exactTanh (xsimd::batch<float, Arch> self) noexcept
{
    using C = detail::ExactActivationConstants;
    const auto* constants = detail::opaqueExactActivationConstants();
    const auto c = [constants] (C::Index index) { return detail::constantVector<Arch> (constants, index); };

    const auto one = c (C::one);
    const auto x = xsimd::abs (self);
    const auto small = x < c (C::tanhSmallLimit);
    const auto sign = xsimd::bitofsign (self);

    auto nearZero = one;
    if (xsimd::any (small))
    {
        const auto x2 = x * x;
        auto p = c (C::tanh4);
        p = x2 * p + c (C::tanh3);
        p = x2 * p + c (C::tanh2);
        p = x2 * p + c (C::tanh1);
        p = x2 * p + c (C::tanh0);
        nearZero = (p * x2) * x + x;
        if (xsimd::all (small))
            return nearZero ^ sign;
    }

    const auto large = c (C::minusTwo) * (one / (one + exactExp (x + x))) + one;
    return xsimd::select (small, nearZero, large) ^ sign;
}

/**
    Full-precision gate functions: the SIMD library's single-precision exp and
    tanh (in the bit-identical forms above). sigmoid(x) = 1 / (exp(-x) + 1) is
    exactly 0 or 1 once |x| passes 88.37626 and never a NaN for a finite input.
*/
struct ExactActivations
{
    template <typename Arch>
    static xsimd::batch<float, Arch> sigmoid (xsimd::batch<float, Arch> x) noexcept
    {
        using B = xsimd::batch<float, Arch>;
        return B (1.0f) / (exactExp (-x) + B (1.0f));
    }

    template <typename Arch>
    static xsimd::batch<float, Arch> tanh (xsimd::batch<float, Arch> x) noexcept { return exactTanh (x); }
};
} // namespace ferrox::neural
