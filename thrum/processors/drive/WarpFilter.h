#pragma once

#include <algorithm>
#include <cmath>

namespace ferrox::drive
{
/**
    One channel of the Warp's nonlinear feedback filter: a peaking biquad in
    transposed direct form II whose input receives its own output through a
    tanh feedback path, solved per sample by four Newton steps, and whose
    recursion sees an asinh-saturated copy of the output. All single precision.
*/
struct WarpFilter
{
    static constexpr int numIterations = 4;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // a0 = 1
    float z1 = 0.0f, z2 = 0.0f;
    float feedback = 0.0f;   ///< G, the tanh feedback amount, 0 .. -0.95
    float saturation = 1.0f; ///< L, the scale of the recursion's asinh
    float y = 0.0f;          ///< the previous output, start of the next solve

    void reset() noexcept
    {
        z1 = z2 = 0.0f;
        y = 0.0f;
    }

    /** The fitted Q of the peak for a gain in dB (about 0.378 at 0 dB). */
    [[nodiscard]] static float qForGain (float g) noexcept
    {
        const auto g2 = g * g;
        const auto g3 = g2 * g;
        const auto g4 = g2 * g2;
        return 0.37841624f - 4.7748505e-17f * g + 0.02590767f * g2 + 1.8986035e-18f * g3 - 0.00032985187f * g4 - 3.0475318e-20f * g4 * g
            + 2.7008066e-06f * g4 * g2 + 5.2118226e-23f * g4 * g3 - 7.7535836e-09f * g4 * g4;
    }

    /**
        The bilinear transform, pre-warped at the centre, of
        (s^2/wc^2 + max (A, 1) s / (Q wc) + 1) / (s^2/wc^2 + s / (min (A, 1) Q wc) + 1):
        a peak of gain A whose bandwidth term sits in the numerator for a
        boost and in the denominator for a cut.
    */
    void setPeak (float centreHz, float gainDB, float sampleRate) noexcept
    {
        const auto A = gainDB > -100.0f ? std::pow (10.0f, 0.05f * gainDB) : 0.0f;
        const auto Q = qForGain (gainDB);
        const auto wc = 6.2831855f * centreHz;
        const auto K = wc / std::tan (wc / (2.0f * sampleRate));
        const auto n2 = K * K / (wc * wc);
        const auto n1 = std::max (A, 1.0f) * K / (Q * wc);
        const auto d1 = K / (std::min (A, 1.0f) * Q * wc);
        const auto a0 = n2 + d1 + 1.0f;

        b0 = (n2 + n1 + 1.0f) / a0;
        b1 = 2.0f * (1.0f - n2) / a0;
        b2 = (n2 - n1 + 1.0f) / a0;
        a1 = 2.0f * (1.0f - n2) / a0;
        a2 = (n2 - d1 + 1.0f) / a0;

        saturation = (centreHz / sampleRate) * 0.1f * 192.0f;
    }

    /** One sample with the feedback drive D (1 .. 10); returns the filter's output y (before the output tanh). */
    float processSample (float x, float D) noexcept
    {
        // The step's slope term b0 G / (D cosh^2 (D y)) is formed as
        // b0 G (1 - tanh^2 (D y)) / D, from the tanh the residual needs anyway.
        const auto G = feedback;
        for (int i = 0; i < numIterations; ++i)
        {
            const auto t = std::tanh (D * y);
            const auto residual = y - (t / D * G + x) * b0 - z1;
            y -= residual / (1.0f - b0 * G * (1.0f - t * t) / D);
        }

        const auto u = std::tanh (D * y) / D * G + x;
        const auto L = saturation;
        const auto s = -std::asinh (L * (b0 * u + z1)) / L;
        z1 = a1 * s + b1 * u + z2;
        z2 = b2 * u + a2 * s;
        return y;
    }
};
} // namespace ferrox::drive
