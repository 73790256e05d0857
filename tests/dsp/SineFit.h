#pragma once

#include <cmath>
#include <vector>

namespace ferrox::test
{
constexpr double twoPi = 6.283185307179586;

/** A sine of the given frequency (cycles per sample), amplitude and phase. */
inline std::vector<float> makeSine (int numSamples, double cyclesPerSample, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<float> x ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (twoPi * cyclesPerSample * n + phase));
    return x;
}

struct SineFit
{
    double amplitude = 0.0;
    double residualRms = 0.0; ///< what the best-fitting sine leaves unexplained
};

/**
    Least-squares fit of a sine of known frequency (cycles per sample) with
    free amplitude and phase. The fit is weighted by a Hann window, so other
    components of the signal (a loud tone beside a faint image) leak almost
    nothing into the estimate. The residual, taken unweighted over the whole
    stretch, measures everything that is not that sine: noise, distortion,
    glitches and other frequencies.
*/
inline SineFit fitSine (const float* x, int numSamples, double cyclesPerSample)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto w = 0.5 - 0.5 * std::cos (twoPi * (n + 0.5) / numSamples);
        const auto s = std::sin (twoPi * cyclesPerSample * n);
        const auto c = std::cos (twoPi * cyclesPerSample * n);
        ss += w * s * s;
        cc += w * c * c;
        sc += w * s * c;
        xs += w * x[n] * s;
        xc += w * x[n] * c;
    }

    const auto det = ss * cc - sc * sc;
    const auto a = (xs * cc - xc * sc) / det;
    const auto b = (xc * ss - xs * sc) / det;

    double residual = 0.0;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto e = x[n] - a * std::sin (twoPi * cyclesPerSample * n) - b * std::cos (twoPi * cyclesPerSample * n);
        residual += e * e;
    }

    return { std::hypot (a, b), std::sqrt (residual / numSamples) };
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace ferrox::test
