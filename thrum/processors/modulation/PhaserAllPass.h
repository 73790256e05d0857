#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace ferrox::modulation
{
/**
    N identical inverting first-order all-pass stages H(s) = (s tau - 1) / (s tau + 1)
    run as one digital filter of order N, designed anew for every sample by
    the bilinear transform s -> K (1 - z^-1) / (1 + z^-1).

    With p = 1 + K tau and q = 1 - K tau the denominator is (p + q z^-1)^N / p^N
    and the numerator (-(q + p z^-1))^N / p^N, so both follow from r = q / p
    and the binomial coefficients. A feedback gain g around the section
    (its output added, times g, to its own input, with no delay) is solved
    exactly by substituting the coefficients, giving H^N / (1 - g H^N).

    The filter runs in transposed direct form II in the precision Sample.
    The N poles coincide at z = -r, which approaches 1 as the rate rises
    (1 - |r| is about 1 / (fs tau)). Rounding the coefficients by a relative
    e splits an N-fold root by about e^(1/N): in single precision, 4e-3 for
    N = 3, which is more than 1 - |r| from about 384 kHz on, so the rounded
    poles leave the unit circle and the section grows without bound even
    with no feedback. Sections of order 3 therefore want double precision
    at high rates (a split of about 1e-5); single precision holds order 2
    (2e-4) and order 1. Nothing here allocates.
*/
template <int N, typename Sample = float>
struct AllPassSection
{
    static_assert (N >= 1 && N <= 3);

    /** Designs the section for this sample from K tau (positive) and the loop gain g (0 for none). */
    inline void design (Sample kTau, Sample g = Sample (0)) noexcept
    {
        static constexpr Sample binomial[4][4] = { { 1, 0, 0, 0 }, { 1, 1, 0, 0 }, { 1, 2, 1, 0 }, { 1, 3, 3, 1 } };

        const auto r = (Sample (1) - kTau) / (Sample (1) + kTau);
        std::array<Sample, size_t (N) + 1> powers {};
        powers[0] = Sample (1);
        for (int i = 1; i <= N; ++i)
            powers[(size_t) i] = powers[(size_t) i - 1] * r;

        const auto sign = (N % 2 == 0) ? Sample (1) : Sample (-1);
        for (int i = 0; i <= N; ++i)
        {
            a[(size_t) i] = binomial[N][i] * powers[(size_t) i];
            b[(size_t) i] = sign * binomial[N][i] * powers[(size_t) (N - i)];
        }

        if (g != Sample (0))
        {
            const auto norm = Sample (1) / (Sample (1) - g * b[0]);
            for (int i = 1; i <= N; ++i)
                a[(size_t) i] = (a[(size_t) i] - g * b[(size_t) i]) * norm;
            for (int i = 0; i <= N; ++i)
                b[(size_t) i] *= norm;
        }
    }

    /** One sample through the designed filter; returns the unsaturated output (the state keeps it). */
    inline Sample process (Sample x) noexcept
    {
        const auto y = b[0] * x + z[1];
        for (int i = 1; i < N; ++i)
            z[(size_t) i] = b[(size_t) i] * x + z[(size_t) i + 1] - a[(size_t) i] * y;
        z[N] = b[N] * x - a[N] * y;
        return y;
    }

    void reset() noexcept { z.fill (Sample (0)); }

    std::array<Sample, size_t (N) + 1> a { Sample (1) };
    std::array<Sample, size_t (N) + 1> b {};
    std::array<Sample, size_t (N) + 1> z {}; // z[1..N] are used
};

/**
    The pre-warping constant K = w / tan (w / (2 fs)) of a bilinear transform
    exact at the corner w (rad/s). A corner at or above the Nyquist frequency
    would give tan a non-positive value, so the corner is held below it.
*/
inline float prewarpConstant (float omega, float sampleRate) noexcept
{
    const auto maxOmega = 0.9f * juce::MathConstants<float>::pi * sampleRate;
    const auto w = juce::jmin (omega, maxOmega);
    return w / std::tan (w / (2.0f * sampleRate));
}
} // namespace ferrox::modulation
