#pragma once

#include <Eigen/Core>

#include <xmmintrin.h>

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

    /**
        Four samples of four lanes at a time: the lanes' blocks are read and
        written four samples at once and turned between sample-major and
        lane-major order in registers, so no lane's sample is gathered or
        scattered alone (a scalar written into a vector that is read back at
        once stalls the load). The arithmetic per lane is biquadTick's, so
        every lane gets exactly the samples processBlock() gives it.
    */
    template <int lanes>
    int processLanes (float* const* blocks, const int* channels, int used, int numSamples) noexcept
    {
        static_assert (lanes % 4 == 0, "whole registers of four lanes");
        constexpr auto numLanes = (size_t) lanes;
        constexpr auto regs = numLanes / 4;
        constexpr auto numSections = (size_t) NumSections;

        struct LaneSection
        {
            __m128 b0, b1, b2, a1, a2;
        };
        std::array<LaneSection, numSections> c;
        __m128 z1[numSections][regs], z2[numSections][regs];
        for (size_t k = 0; k < numSections; ++k)
        {
            const auto& sc = sections[k].coefficients;
            c[k] = { _mm_set1_ps (sc.b0), _mm_set1_ps (sc.b1), _mm_set1_ps (sc.b2), _mm_set1_ps (sc.a1), _mm_set1_ps (sc.a2) };
            alignas (16) float s1[numLanes] = {}, s2[numLanes] = {};
            for (size_t l = 0; l < (size_t) used; ++l)
            {
                const auto& state = sections[k].state[(size_t) channels[l]];
                s1[l] = state.z1;
                s2[l] = state.z2;
            }
            for (size_t r = 0; r < regs; ++r)
            {
                z1[k][r] = _mm_load_ps (s1 + 4 * r);
                z2[k][r] = _mm_load_ps (s2 + 4 * r);
            }
        }

        // One sample of every lane through the sections (biquadTick on four lanes).
        const auto step = [&] (__m128* x) noexcept
        {
            for (size_t k = 0; k < numSections; ++k)
                for (size_t r = 0; r < regs; ++r)
                {
                    const auto y = _mm_add_ps (_mm_mul_ps (c[k].b0, x[r]), z1[k][r]);
                    z1[k][r] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c[k].b1, x[r]), _mm_mul_ps (c[k].a1, y)), z2[k][r]);
                    z2[k][r] = _mm_sub_ps (_mm_mul_ps (c[k].b2, x[r]), _mm_mul_ps (c[k].a2, y));
                    x[r] = y;
                }
        };

        int n = 0;
        for (; n + 4 <= numSamples; n += 4)
        {
            // x[i][r]: sample n + i of lanes 4r .. 4r + 3.
            __m128 x[4][regs];
            for (size_t r = 0; r < regs; ++r)
            {
                __m128 rows[4];
                for (size_t j = 0; j < 4; ++j)
                    rows[j] = (int) (4 * r + j) < used ? _mm_loadu_ps (blocks[4 * r + j] + n) : _mm_setzero_ps();
                _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
                for (size_t i = 0; i < 4; ++i)
                    x[i][r] = rows[i];
            }

            for (size_t i = 0; i < 4; ++i)
                step (x[i]);

            for (size_t r = 0; r < regs; ++r)
            {
                __m128 rows[4] = { x[0][r], x[1][r], x[2][r], x[3][r] };
                _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
                for (size_t j = 0; j < 4 && (int) (4 * r + j) < used; ++j)
                    _mm_storeu_ps (blocks[4 * r + j] + n, rows[j]);
            }
        }

        // The last few samples one at a time.
        for (; n < numSamples; ++n)
        {
            alignas (16) float values[numLanes] = {};
            for (size_t l = 0; l < (size_t) used; ++l)
                values[l] = blocks[l][n];
            __m128 x[regs];
            for (size_t r = 0; r < regs; ++r)
                x[r] = _mm_load_ps (values + 4 * r);
            step (x);
            for (size_t r = 0; r < regs; ++r)
                _mm_store_ps (values + 4 * r, x[r]);
            for (size_t l = 0; l < (size_t) used; ++l)
                blocks[l][n] = values[l];
        }

        for (size_t k = 0; k < numSections; ++k)
        {
            alignas (16) float s1[numLanes], s2[numLanes];
            for (size_t r = 0; r < regs; ++r)
            {
                _mm_store_ps (s1 + 4 * r, z1[k][r]);
                _mm_store_ps (s2 + 4 * r, z2[k][r]);
            }
            for (size_t l = 0; l < (size_t) used; ++l)
                sections[k].state[(size_t) channels[l]] = { s1[l], s2[l] };
        }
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
