#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <emmintrin.h>
#include <xsimd/xsimd.hpp>

#if defined(__FAST_MATH__)
 #error "The approximations below rely on IEEE rounding, which -ffast-math removes."
#endif

/**
    Fast approximations of log2, 2^x, exp and the Wright omega function, in
    float or double, on a scalar or on an SSE2 batch.

    The Wright omega function w(x) solves w + ln(w) = x; it gives the diode
    roots their closed-form reflected wave. The approximations build their
    powers of two and read their exponents directly in the IEEE bits, so the
    per-sample cost is a few multiply-adds.
*/
namespace ferrox::Omega
{
namespace detail
{
    template <typename T>
    struct FloatBits;

    template <>
    struct FloatBits<float>
    {
        using Int = int32_t;
        static constexpr int mantissaBits = 23;
        static constexpr Int exponentMask = 0xff;
        static constexpr Int bias = 127;
    };

    template <>
    struct FloatBits<double>
    {
        using Int = int64_t;
        static constexpr int mantissaBits = 52;
        static constexpr Int exponentMask = 0x7ff;
        static constexpr Int bias = 1023;
    };

    template <typename V>
    struct ScalarOf
    {
        using type = V;
    };

    template <typename T, typename Arch>
    struct ScalarOf<xsimd::batch<T, Arch>>
    {
        using type = T;
    };

    template <typename V>
    using ScalarType = typename ScalarOf<V>::type;

    template <typename V>
    struct IntOf
    {
        using type = typename FloatBits<V>::Int;
    };

    template <typename T, typename Arch>
    struct IntOf<xsimd::batch<T, Arch>>
    {
        using type = xsimd::batch<typename FloatBits<T>::Int, Arch>;
    };

    /** The integer scalar or batch of the same width as V. */
    template <typename V>
    using IntType = typename IntOf<V>::type;

    //==============================================================================
    // The few operations that differ between a scalar and a batch.

    template <typename V>
    inline IntType<V> toBits (const V& x) noexcept
    {
        if constexpr (std::is_floating_point_v<V>)
        {
            IntType<V> bits;
            std::memcpy (&bits, &x, sizeof (V));
            return bits;
        }
        else
        {
            return xsimd::bitwise_cast<IntType<V>> (x);
        }
    }

    template <typename V>
    inline V fromBits (const IntType<V>& bits) noexcept
    {
        if constexpr (std::is_floating_point_v<V>)
        {
            V x;
            std::memcpy (&x, &bits, sizeof (V));
            return x;
        }
        else
        {
            return xsimd::bitwise_cast<V> (bits);
        }
    }

    template <typename V>
    inline V toFloatingPoint (const IntType<V>& x) noexcept
    {
        if constexpr (std::is_floating_point_v<V>)
            return static_cast<V> (x);
        else
            return xsimd::batch_cast<ScalarType<V>> (x);
    }

    template <typename V, typename Mask>
    inline V select (const Mask& condition, const V& ifTrue, const V& ifFalse) noexcept
    {
        if constexpr (std::is_floating_point_v<V>)
            return condition ? ifTrue : ifFalse;
        else
            return xsimd::select (condition, ifTrue, ifFalse);
    }

    template <typename V>
    inline V clampValue (V x, V low, V high) noexcept
    {
        return xsimd::min (xsimd::max (x, low), high);
    }

    /**
        The nearest whole number, by adding and removing 1.5 x 2^mantissaBits
        (exact for |x| < 2^(mantissaBits - 1)): plain SSE2 arithmetic, where a
        vector trunc or floor would need SSE4.1 or a scalar library call.
    */
    template <typename V>
    inline V roundToWhole (const V& x) noexcept
    {
        using T = ScalarType<V>;
        const auto magic = V ((T) 1.5 * (T) (typename FloatBits<T>::Int (1) << FloatBits<T>::mantissaBits));
        return (x + magic) - magic;
    }

    /**
        2^n for a whole number n with n + bias in [0, 2 bias]: n + bias is
        written into the low mantissa bits by adding 2^mantissaBits, masked and
        shifted into the exponent field (0 for n = -bias).
    */
    template <typename V>
    inline V exactPowerOfTwo (const V& n) noexcept
    {
        using T = ScalarType<V>;
        using Bits = FloatBits<T>;
        using IntV = IntType<V>;
        const auto biased = n + V ((T) Bits::bias + (T) (typename Bits::Int (1) << Bits::mantissaBits));
        return fromBits<V> ((toBits (biased) & IntV (Bits::exponentMask)) << Bits::mantissaBits);
    }

    /**
        trunc (t), minus 1 where t < 0, as int32 for a float scalar or SSE2 batch with |t| < 2^31
        (the conversion truncates; a true comparison lane is all ones, that is -1).
    */
    template <typename V>
    inline IntType<V> truncateMinusOneBelowZero (const V& t) noexcept
    {
        if constexpr (std::is_floating_point_v<V>)
        {
            return static_cast<int32_t> (t) - (t < 0.0f ? 1 : 0);
        }
        else
        {
            static_assert (std::is_same_v<V, xsimd::batch<float, xsimd::sse2>>, "Single-precision SSE2 batches only");
            const auto truncated = _mm_cvttps_epi32 (t);
            const auto negative = _mm_castps_si128 (_mm_cmplt_ps (t, _mm_setzero_ps()));
            return IntType<V> (_mm_add_epi32 (truncated, negative));
        }
    }
} // namespace detail

/**
    log2 (x) for x > 0: the exponent read from the bits plus a polynomial
    mantissaPolynomial (m) in the mantissa m in [1, 2), which must approximate
    log2 (m).
*/
template <typename V, typename MantissaPolynomial>
inline V log2ApproxWith (V x, MantissaPolynomial mantissaPolynomial) noexcept
{
    using T = detail::ScalarType<V>;
    using Bits = detail::FloatBits<T>;
    using Int = typename Bits::Int;

    using IntV = detail::IntType<V>;

    const auto bits = detail::toBits (x);
    const auto exponent = detail::toFloatingPoint<V> (((bits >> Bits::mantissaBits) & IntV (Bits::exponentMask)) - IntV (Bits::bias));

    constexpr auto mantissaMask = (Int (1) << Bits::mantissaBits) - 1;
    constexpr auto zeroExponent = Bits::bias << Bits::mantissaBits;
    const auto mantissa = detail::fromBits<V> ((bits & IntV (mantissaMask)) | IntV (zeroExponent));

    return mantissaPolynomial (mantissa) + exponent;
}

/** log2 (x) for x > 0 with a cubic in the mantissa. */
template <typename V>
inline V log2Approx (V x) noexcept
{
    using T = detail::ScalarType<V>;
    return log2ApproxWith (x, [] (V m) {
        const auto l3 = V ((T) 0.1640425613334452);
        const auto l2 = V ((T) -1.098865286222744);
        const auto l1 = V ((T) 3.148297929334117);
        const auto l0 = V ((T) -2.213475204444817);
        return m * m * (m * l3 + l2) + (m * l1 + l0);
    });
}

/**
    2^t: a polynomial fractionPolynomial (f) in the fraction f in [0, 1],
    which must approximate 2^f, times a power of two built in the exponent
    bits. The argument is clamped to [-126, largest normal exponent], so that
    the exponent field stays valid: below the range the result is at most
    2^-126 (0 in float), above it the largest power of two the type holds,
    never an infinity or a wrapped sign bit.
*/
template <typename V, typename FractionPolynomial>
inline V pow2ApproxWith (V t, FractionPolynomial fractionPolynomial) noexcept
{
    using T = detail::ScalarType<V>;
    constexpr auto maxExponent = (T) detail::FloatBits<T>::bias;

    t = detail::clampValue (t, V ((T) -126), V (maxExponent));

    // n = trunc (t), minus 1 when t < 0; that is floor (t), or ceil (t) - 1 for negative t.
    if constexpr (std::is_same_v<T, float>)
    {
        // In single precision the clamped t fits an int32, whose conversion truncates: n and 2^n come
        // from the integer directly, a short dependency chain for the diode roots' per-sample solve.
        const auto n = detail::truncateMinusOneBelowZero (t);
        const auto f = t - detail::toFloatingPoint<V> (n);
        return fractionPolynomial (f) * detail::fromBits<V> ((n + detail::IntType<V> (detail::FloatBits<T>::bias)) << detail::FloatBits<T>::mantissaBits);
    }
    else
    {
        const auto one = V ((T) 1);
        const auto r = detail::roundToWhole (t);
        const auto floorT = detail::select (r > t, r - one, r);
        const auto ceilT = detail::select (r < t, r + one, r);
        const auto n = detail::select (t < V ((T) 0), ceilT - one, floorT);
        const auto f = t - n;

        return fractionPolynomial (f) * detail::exactPowerOfTwo (n);
    }
}

/** 2^t with a cubic in the fraction. */
template <typename V>
inline V pow2Approx (V t) noexcept
{
    using T = detail::ScalarType<V>;
    return pow2ApproxWith (t, [] (V f) {
        const auto p3 = V ((T) 0.07944154167983575);
        const auto p2 = V ((T) 0.2274112777602189);
        const auto p1 = V ((T) 0.6931471805599453);
        return f * f * (f * p3 + p2) + (f * p1 + V ((T) 1));
    });
}

/** exp (y) through the power-of-two approximation. */
template <typename V>
inline V expApprox (V y) noexcept
{
    using T = detail::ScalarType<V>;
    return pow2Approx (y * V ((T) 1.442695040888963));
}

/** First estimate of the Wright omega function: 0, a cubic, or x - ln (x), by range. */
template <typename V>
inline V omega3 (V x) noexcept
{
    using T = detail::ScalarType<V>;

    const auto lowLimit = V ((T) -3.34145955276862);
    const auto highLimit = V ((T) 8);

    const auto d3 = V ((T) -0.0013142931498778);
    const auto d2 = V ((T) 0.04775931364975583);
    const auto d1 = V ((T) 0.3631952663804445);
    const auto d0 = V ((T) 0.6313183464296682);

    if constexpr (std::is_floating_point_v<V>)
    {
        if (x < lowLimit)
            return (T) 0;
        if (x < highLimit)
            return x * x * (x * d3 + d2) + (x * d1 + d0);
        return x - (T) 0.693147180559945 * log2Approx (x);
    }
    else
    {
        const auto cubic = x * x * (x * d3 + d2) + (x * d1 + d0);
        // log2Approx of a non-positive lane gives a meaningless but finite value; those lanes are not selected.
        const auto asymptote = x - V ((T) 0.693147180559945) * log2Approx (x);
        return xsimd::select (x < lowLimit, V ((T) 0), xsimd::select (x < highLimit, cubic, asymptote));
    }
}

/** Wright omega with one Newton-like refinement of omega3. */
template <typename V>
inline V omega4 (V x) noexcept
{
    using T = detail::ScalarType<V>;
    const auto y = omega3 (x);
    const auto e = pow2Approx ((x - y) * V ((T) 1.442695040888963));
    return y - (y - e) / (y + V ((T) 1));
}

/** Omega provider for the diode roots. */
struct Omega
{
    template <typename V>
    static inline V omega (V x) noexcept
    {
        return omega4 (x);
    }
};

/** The two-lane batch in which pairs of approximations run as one vector computation. */
template <typename T>
using PairBatch = xsimd::batch<T, xsimd::sse2>;

template <typename T>
inline PairBatch<T> makePair (T first, T second) noexcept
{
    // Built in registers: going through memory would stall on store forwarding.
    if constexpr (std::is_same_v<T, float>)
        return PairBatch<T> (_mm_setr_ps (first, second, first, second));
    else
        return PairBatch<T> (_mm_setr_pd (first, second));
}

/** Four single-precision arguments in one batch: two pairs, one per channel of a stereo circuit. */
inline PairBatch<float> makeTwoPairs (float first0, float second0, float first1, float second1) noexcept
{
    return PairBatch<float> (_mm_setr_ps (first0, second0, first1, second1));
}

/** w[Lane] - w[Lane + 1], one subtraction done in registers (get() goes through memory). */
template <int Lane, typename T>
inline T laneDifference (const PairBatch<T>& w) noexcept
{
    if constexpr (std::is_same_v<T, float>)
    {
        static_assert (Lane == 0 || Lane == 2);
        const __m128 first = Lane == 0 ? (__m128) w : _mm_shuffle_ps (w, w, _MM_SHUFFLE (Lane, Lane, Lane, Lane));
        const __m128 second = _mm_shuffle_ps (w, w, _MM_SHUFFLE (Lane + 1, Lane + 1, Lane + 1, Lane + 1));
        return _mm_cvtss_f32 (_mm_sub_ss (first, second));
    }
    else
    {
        static_assert (Lane == 0);
        return _mm_cvtsd_f64 (_mm_sub_sd (w, _mm_unpackhi_pd (w, w)));
    }
}
} // namespace ferrox::Omega

/** The second omega provider of the circuits; the same approximation. */
struct OmegaProvider : ferrox::Omega::Omega
{
};
