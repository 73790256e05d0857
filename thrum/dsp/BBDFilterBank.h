#pragma once

#include <xsimd/xsimd.hpp>

#include <xmmintrin.h>

namespace ferrox::BBD
{
/** Four floats in one SSE register: one lane per complex pole of a filter bank. */
using FloatVec = xsimd::batch<float, xsimd::sse2>;

/** Four complex values: a vector of real parts followed by a vector of imaginary parts. */
struct SIMDComplex
{
    FloatVec re = FloatVec (0.0f);
    FloatVec im = FloatVec (0.0f);
};

inline SIMDComplex operator* (const SIMDComplex& a, const SIMDComplex& b) noexcept
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}

inline SIMDComplex operator* (const SIMDComplex& a, const FloatVec& scale) noexcept
{
    return { a.re * scale, a.im * scale };
}

/** e^z per lane. */
inline SIMDComplex complexExp (const SIMDComplex& z) noexcept
{
    const auto magnitude = xsimd::exp (z.re);
    return { magnitude * xsimd::cos (z.im), magnitude * xsimd::sin (z.im) };
}

/** The argument of z per lane, in radians. */
inline FloatVec complexArg (const SIMDComplex& z) noexcept
{
    return xsimd::atan2 (z.im, z.re);
}

/** z^t per lane, as |z|^t (cos (t arg z) + j sin (t arg z)). */
inline SIMDComplex complexPow (const SIMDComplex& z, float t) noexcept
{
    const auto magnitude = xsimd::pow (xsimd::sqrt (z.re * z.re + z.im * z.im), FloatVec (t));
    const auto angle = complexArg (z) * t;
    return { magnitude * xsimd::cos (angle), magnitude * xsimd::sin (angle) };
}

/** The sum of the four lanes, always combined as (lane 1 + lane 3) + (lane 0 + lane 2). */
inline float sumLanes (const FloatVec& x) noexcept
{
    const __m128 lanes = x;
    const auto pairs = _mm_add_ps (lanes, _mm_movehl_ps (lanes, lanes)); // lane 0 + lane 2, lane 1 + lane 3
    const auto odd = _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 1, 1, 1));
    return _mm_cvtss_f32 (_mm_add_ss (odd, pairs));
}

/**
    The anti-aliasing filter in front of the buckets: four complex one-pole
    sections (two conjugate pairs) run at the audio rate, whose summed output is
    taken at the instants of the chip's input ticks. Gcalc carries the section
    gains and is rotated by Aplus at every input tick.
*/
struct BBDInputFilters
{
    explicit BBDInputFilters (float sampleTime) noexcept;

    /** Recomputes the coefficients with the poles scaled by freqFactor; tn is the line's chip time since the last sample. */
    void calcCoefs (float freqFactor, float tn) noexcept;

    /** Sets the rotation for ticksTime seconds of chip time between two input ticks. */
    void setFrequency (float ticksTime) noexcept
    {
        const auto angle = poleCorrAngle * ticksTime;
        Aplus = { xsimd::cos (angle), xsimd::sin (angle) };
    }

    /** Advances to the next input tick and returns the filtered value put into the bucket. */
    float tick() noexcept
    {
        Gcalc = Gcalc * Aplus;
        return sumLanes (Gcalc.re * x.re - Gcalc.im * x.im);
    }

    /** Steps every section's state by one sample with the input u. */
    void process (float u) noexcept
    {
        x = poleCorr * x;
        x.re += u;
    }

    SIMDComplex x;
    SIMDComplex Gcalc { FloatVec (1.0f), FloatVec (0.0f) };
    SIMDComplex roots;
    SIMDComplex poles;
    SIMDComplex rootCorr;
    SIMDComplex poleCorr;
    FloatVec poleCorrAngle = FloatVec (0.0f);
    SIMDComplex Aplus;
    float Ts;
    SIMDComplex gcoefs;
};

/**
    The reconstruction filter after the buckets: four complex one-pole sections
    driven by the steps of the bucket output at the chip's output ticks. Gcalc
    is rotated backwards by Aminus at every output tick.
*/
struct BBDOutputFilters
{
    explicit BBDOutputFilters (float sampleTime) noexcept;

    /** Recomputes the coefficients with the poles scaled by freqFactor; tn is the line's chip time since the last sample. */
    void calcCoefs (float freqFactor, float tn) noexcept;

    /** Sets the rotation for ticksTime seconds of chip time between two output ticks. */
    void setFrequency (float ticksTime) noexcept
    {
        const auto angle = -(poleCorrAngle * ticksTime);
        Aminus = { xsimd::cos (angle), xsimd::sin (angle) };
    }

    /** Advances to the next output tick and returns the real parts of the sections' response to a step of delta. */
    FloatVec tick (float delta) noexcept
    {
        Gcalc = Gcalc * Aminus;
        return Gcalc.re * delta;
    }

    /** The direct gain: minus the sum of the real parts of the roots. */
    [[nodiscard]] float getDirectGain() const noexcept { return -sumLanes (roots.re); }

    SIMDComplex Gcalc { FloatVec (1.0f), FloatVec (0.0f) };
    SIMDComplex roots;
    SIMDComplex poles;
    SIMDComplex poleCorr;
    FloatVec poleCorrAngle = FloatVec (0.0f);
    SIMDComplex Aminus;
    float Ts;
    SIMDComplex gcoefs;
};
} // namespace ferrox::BBD
