#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace ferrox
{
/**
    First-order section in transposed direct form II (a0 is 1):
    y = b0 x + z, then z = b1 x - a1 y, with one state per channel.
*/
template <size_t numStates>
struct FirstOrderSection
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    std::array<float, numStates> state {};

    inline float processSample (float x, size_t channel) noexcept
    {
        auto& z = state[channel];
        const auto y = b0 * x + z;
        z = b1 * x - a1 * y;
        return y;
    }

    void process (float* x, int numSamples, int channel) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            x[n] = processSample (x[n], (size_t) channel);
    }

    void reset() noexcept { state.fill (0.0f); }
};

/** First-order high-pass: the bilinear transform of (s / wc) / (s / wc + 1), pre-warped at the corner. */
template <size_t numStates = 2>
struct FirstOrderHighPass : FirstOrderSection<numStates>
{
    void setCorner (float cornerHz, float sampleRate) noexcept
    {
        const auto wc = 6.2831853f * cornerHz;
        const auto t = (wc / std::tan (wc / (2.0f * sampleRate))) * (1.0f / wc);
        this->b0 = t / (1.0f + t);
        this->b1 = -t / (1.0f + t);
        this->a1 = (1.0f - t) / (1.0f + t);
    }
};

/** First-order low-pass: the bilinear transform of 1 / (s / wc + 1), pre-warped at the corner. */
template <size_t numStates = 2>
struct FirstOrderLowPass : FirstOrderSection<numStates>
{
    void setCorner (float cornerHz, float sampleRate) noexcept
    {
        const auto t = 1.0f / std::tan (3.1415927f * cornerHz / sampleRate);
        this->b0 = 1.0f / (1.0f + t);
        this->b1 = this->b0;
        this->a1 = (1.0f - t) / (1.0f + t);
    }
};

/** The loop filters of a twelve-line reverb network: one state per line. */
using FirstOrderHPF = FirstOrderHighPass<12>;
using FirstOrderLPF = FirstOrderLowPass<12>;
} // namespace ferrox
