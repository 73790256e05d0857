#pragma once

#include <Eigen/Core>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace ferrox
{
/**
    One transposed-direct-form-II biquad step. Value is a float, or a lane
    type (an Eigen array, an xsimd batch) that filters several independent
    signals at once with the same coefficients; Section holds b0, b1, b2, a1
    and a2 (a0 is 1) as floats or as lanes.
*/
template <typename Section, typename Value>
inline Value biquadTick (const Section& c, Value& z1, Value& z2, const Value& x) noexcept
{
    const Value y = c.b0 * x + z1;
    z1 = c.b1 * x - c.a1 * y + z2;
    z2 = c.b2 * x - c.a2 * y;
    return y;
}

/**
    A series of NumSections float biquads in transposed direct form II, with
    one state per channel: the run-time half of the designed low-passes
    (elliptic, Butterworth), which only differ in how they fill the
    coefficients.
*/
template <int NumSections>
class BiquadCascade
{
public:
    /** Digital coefficients of one section; a0 is always 1. */
    struct Coefficients
    {
        float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    };

    BiquadCascade() { setNumChannels (1); }

    /** Sizes the per-channel states; channels that existed keep their state. */
    void setNumChannels (int numChannels)
    {
        for (auto& section : sections)
            section.state.resize ((size_t) std::max (numChannels, 1));
    }

    /** Clears every channel's state. */
    void reset() noexcept
    {
        for (auto& section : sections)
            std::fill (section.state.begin(), section.state.end(), State {});
    }

    /** Filters one channel's block in place, section after section. */
    void processBlock (float* samples, int numSamples, int channel) noexcept
    {
        for (auto& section : sections)
        {
            auto state = section.state[(size_t) channel];
            for (int n = 0; n < numSamples; ++n)
                samples[n] = tick (section.coefficients, state, samples[n]);
            section.state[(size_t) channel] = state;
        }
    }

    /**
        Filters several channels' blocks in place at once, four channels to a
        vector register, sample after sample through the sections: each
        channel gets exactly the samples processBlock() gives it, but the
        lanes and the sections' recurrences overlap instead of waiting on one
        another. blocks[i] is channel channels[i]'s block; channels must be
        distinct.
    */
    void processBlocks (float* const* blocks, const int* channels, int numChannels, int numSamples) noexcept
    {
        // Eight lanes where there are more than four channels: two registers'
        // worth of independent recurrences in flight per step.
        for (int first = 0; first < numChannels;)
        {
            const auto left = numChannels - first;
            if (left > 4)
                first += processLanes<8> (blocks + first, channels + first, std::min (left, 8), numSamples);
            else
                first += processLanes<4> (blocks + first, channels + first, left, numSamples);
        }
    }

    /** Filters one sample of a channel; gives exactly the samples processBlock() gives. */
    float processSample (float x, int channel) noexcept
    {
        for (auto& section : sections)
            x = tick (section.coefficients, section.state[(size_t) channel], x);
        return x;
    }

    [[nodiscard]] Coefficients& coefficients (int section) noexcept { return sections[(size_t) section].coefficients; }
    [[nodiscard]] const Coefficients& getCoefficients (int section) const noexcept { return sections[(size_t) section].coefficients; }

private:
    struct State
    {
        float z1 = 0.0f, z2 = 0.0f;
    };

    template <int lanes>
    int processLanes (float* const* blocks, const int* channels, int used, int numSamples) noexcept
    {
        using Lanes = Eigen::Array<float, lanes, 1>;
        struct LaneSection
        {
            Lanes b0, b1, b2, a1, a2;
        };

        std::array<LaneSection, (size_t) NumSections> c;
        std::array<Lanes, (size_t) NumSections> z1, z2;
        for (size_t k = 0; k < (size_t) NumSections; ++k)
        {
            const auto& sc = sections[k].coefficients;
            c[k] = { Lanes::Constant (sc.b0), Lanes::Constant (sc.b1), Lanes::Constant (sc.b2), Lanes::Constant (sc.a1),
                     Lanes::Constant (sc.a2) };
            z1[k].setZero();
            z2[k].setZero();
            for (int l = 0; l < used; ++l)
            {
                const auto& state = sections[k].state[(size_t) channels[l]];
                z1[k][l] = state.z1;
                z2[k][l] = state.z2;
            }
        }

        for (int n = 0; n < numSamples; ++n)
        {
            Lanes x = Lanes::Zero();
            for (int l = 0; l < used; ++l)
                x[l] = blocks[l][n];
            for (size_t k = 0; k < (size_t) NumSections; ++k)
                x = biquadTick (c[k], z1[k], z2[k], x);
            for (int l = 0; l < used; ++l)
                blocks[l][n] = x[l];
        }

        for (size_t k = 0; k < (size_t) NumSections; ++k)
            for (int l = 0; l < used; ++l)
                sections[k].state[(size_t) channels[l]] = { z1[k][l], z2[k][l] };
        return used;
    }

    static inline float tick (const Coefficients& c, State& s, float x) noexcept
    {
        return biquadTick (c, s.z1, s.z2, x);
    }

    struct Section
    {
        Coefficients coefficients;
        std::vector<State> state;
    };

    std::array<Section, (size_t) NumSections> sections;
};
} // namespace ferrox
