#pragma once

#include <array>
#include <cmath>

namespace ferrox::processors
{
/**
    First-order high-pass at the output of the drive models (it removes what
    is left of the circuits' bias), in transposed direct form II with one
    state per channel.
*/
struct FirstOrderHighPass
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    std::array<float, 2> state {};

    /** Bilinear transform of (s / wc) / (s / wc + 1), pre-warped at the corner. */
    void setCorner (float cornerHz, float sampleRate) noexcept
    {
        const auto wc = 6.2831853f * cornerHz;
        const auto t = (wc / std::tan (wc / (2.0f * sampleRate))) * (1.0f / wc);
        b0 = t / (1.0f + t);
        b1 = -t / (1.0f + t);
        a1 = (1.0f - t) / (1.0f + t);
    }

    void process (float* x, int numSamples, int channel) noexcept
    {
        auto& z = state[(size_t) channel];
        for (int n = 0; n < numSamples; ++n)
        {
            const auto y = b0 * x[n] + z;
            z = b1 * x[n] - a1 * y;
            x[n] = y;
        }
    }
};
} // namespace ferrox::processors
