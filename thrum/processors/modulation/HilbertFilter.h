#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include <xmmintrin.h>

namespace ferrox::modulation
{
/** The last two inputs and outputs of a second-order section. */
struct SectionHistory
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    inline void push (float x, float y) noexcept
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }

    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
};

/**
    A 90-degree phase splitter: two parallel chains of four all-pass sections
    in z^-2, (a - z^-2) / (1 - a z^-2), whose outputs have unit magnitude and
    differ in phase by about 90 degrees over nearly the whole band (within
    0.71 degrees from 22 Hz to 23978 Hz at 48 kHz; the band scales with the
    rate). Path 1 runs one sample late, so out2 leads out1.

    A plain value type without heap memory: processors embed it by value and
    run it inside their sample loops.
*/
class HilbertFilter
{
public:
    static constexpr std::array<float, 4> path1Coefficients { 0.47940090f, 0.87621850f, 0.97659755f, 0.99749923f };
    static constexpr std::array<float, 4> path2Coefficients { 0.16175850f, 0.73302889f, 0.94534963f, 0.99059916f };

    HilbertFilter() noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
        {
            path1[i].a = path1Coefficients[i];
            path2[i].a = path2Coefficients[i];
        }
    }

    /** Clears every section's history and the one-sample delay. */
    void reset() noexcept
    {
        for (auto& section : path1)
            section.clear();
        for (auto& section : path2)
            section.clear();
        z = 0.0f;
    }

    /** One step of both paths: (out1, out2), out2 leading out1 by about 90 degrees. */
    inline std::pair<float, float> processSample (float x) noexcept
    {
        auto p = x;
        for (auto& section : path1)
            p = section.process (p);

        const auto out1 = z;
        z = p;

        auto out2 = x;
        for (auto& section : path2)
            out2 = section.process (out2);

        return { out1, out2 };
    }

    /**
        Replaces a[i] by out1 and writes out2 to b[i]; a and b must not overlap.
        The same arithmetic as processSample, with the two paths side by side
        in one register (path 1 in lane 0, path 2 in lane 1) and the history
        held in registers over the block.
    */
    void processBlock (float* a, float* b, int numSamples) noexcept
    {
        // y1[k], y2[k]: the last two outputs of section k, section 0 being the input.
        __m128 y1[5], y2[5], coefficient[4];
        y1[0] = _mm_setr_ps (path1[0].h.x1, path2[0].h.x1, 0.0f, 0.0f);
        y2[0] = _mm_setr_ps (path1[0].h.x2, path2[0].h.x2, 0.0f, 0.0f);
        for (std::size_t k = 0; k < 4; ++k)
        {
            y1[k + 1] = _mm_setr_ps (path1[k].h.y1, path2[k].h.y1, 0.0f, 0.0f);
            y2[k + 1] = _mm_setr_ps (path1[k].h.y2, path2[k].h.y2, 0.0f, 0.0f);
            coefficient[k] = _mm_setr_ps (path1[k].a, path2[k].a, 0.0f, 0.0f);
        }

        auto delayed = z;
        for (int i = 0; i < numSamples; ++i)
        {
            __m128 v[5];
            v[0] = _mm_set1_ps (a[i]);
            for (std::size_t k = 0; k < 4; ++k)
                v[k + 1] = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (v[k], y2[k + 1]), coefficient[k]), y2[k]);
            for (std::size_t k = 0; k < 5; ++k)
            {
                y2[k] = y1[k];
                y1[k] = v[k];
            }
            a[i] = delayed;
            delayed = _mm_cvtss_f32 (v[4]);
            b[i] = _mm_cvtss_f32 (_mm_shuffle_ps (v[4], v[4], _MM_SHUFFLE (1, 1, 1, 1)));
        }
        z = delayed;

        alignas (16) float lanes1[4], lanes2[4];
        const auto store = [&] (SectionHistory& h1, SectionHistory& h2, __m128 x1, __m128 x2, __m128 v1, __m128 v2) {
            _mm_store_ps (lanes1, x1);
            _mm_store_ps (lanes2, x2);
            h1.x1 = lanes1[0];
            h2.x1 = lanes1[1];
            h1.x2 = lanes2[0];
            h2.x2 = lanes2[1];
            _mm_store_ps (lanes1, v1);
            _mm_store_ps (lanes2, v2);
            h1.y1 = lanes1[0];
            h2.y1 = lanes1[1];
            h1.y2 = lanes2[0];
            h2.y2 = lanes2[1];
        };
        for (std::size_t k = 0; k < 4; ++k)
            store (path1[k].h, path2[k].h, y1[k], y2[k], y1[k + 1], y2[k + 1]);
    }

private:
    struct Section
    {
        float a = 0.0f;
        SectionHistory h;

        inline float process (float x) noexcept
        {
            const auto y = (x + h.y2) * a - h.x2;
            h.push (x, y);
            return y;
        }

        void clear() noexcept { h.clear(); }
    };

    std::array<Section, 4> path1 {};
    std::array<Section, 4> path2 {};
    float z = 0.0f;
};
/**
    The same 90-degree phase splitter at any processing rate. Read through
    the bilinear transform at the 48 kHz it was designed for, HilbertFilter
    is a continuous-time network of first-order all-passes (c - s) / (c + s):
    each section (a - z^-2) / (1 - a z^-2) is minus the product of two, with
    digital poles at +sqrt a and -sqrt a, and path 1's delay is one more with
    its pole at 0. prepare maps that network to the processing rate by the
    same transform, so each path's phase, and the band over which the paths
    differ by 90 degrees, stay where they are in hertz (HilbertFilter's band
    scales with the rate: at 768 kHz it starts at 350 Hz). At 48 kHz this is
    HilbertFilter, but for rounding; above, its band reaches past 23 kHz.

    A plain value type without heap memory, like HilbertFilter.
*/
class RateMappedHilbertFilter
{
public:
    static constexpr double designRate = 48000.0;

    RateMappedHilbertFilter() noexcept { prepare (designRate); }

    /** Maps the network to the rate and clears the history. */
    void prepare (double sampleRate) noexcept
    {
        // A digital pole p at the design rate is the analog corner c = 2 designRate (1 - p) / (1 + p),
        // which at the rate fs is the pole (2 fs - c) / (2 fs + c).
        const auto map = [sampleRate] (double p)
        { return (sampleRate * (1.0 + p) - designRate * (1.0 - p)) / (sampleRate * (1.0 + p) + designRate * (1.0 - p)); };

        const auto design = [&map] (Section& section, float a)
        {
            const auto root = std::sqrt ((double) a);
            const auto p1 = map (root);
            const auto p2 = map (-root);
            section.product = (float) (p1 * p2);
            section.sum = (float) (p1 + p2);
        };
        for (std::size_t i = 0; i < 4; ++i)
        {
            design (path1[i], HilbertFilter::path1Coefficients[i]);
            design (path2[i], HilbertFilter::path2Coefficients[i]);
        }
        delay.p = (float) map (0.0);
        reset();
    }

    /** Clears every section's history. */
    void reset() noexcept
    {
        for (auto& section : path1)
            section.clear();
        for (auto& section : path2)
            section.clear();
        delay.clear();
    }

    /** One step of both paths: (out1, out2), out2 leading out1 by about 90 degrees. */
    inline std::pair<float, float> processSample (float x) noexcept
    {
        auto out1 = x;
        auto out2 = x;
        for (std::size_t i = 0; i < 4; ++i)
        {
            out1 = path1[i].process (out1);
            out2 = path2[i].process (out2);
        }
        return { delay.process (out1), out2 };
    }

private:
    /**
        Two first-order all-passes (z^-1 - p) / (1 - p z^-1) with poles p1 and p2, as one
        section: (p1 p2 - (p1 + p2) z^-1 + z^-2) / (1 - (p1 + p2) z^-1 + p1 p2 z^-2). At the
        design rate p2 = -p1 and it is minus HilbertFilter's section.
    */
    struct Section
    {
        float product = 0.0f, sum = 0.0f;
        SectionHistory h;

        inline float process (float x) noexcept
        {
            const auto y = product * (x - h.y2) + sum * (h.y1 - h.x1) + h.x2;
            h.push (x, y);
            return y;
        }

        void clear() noexcept { h.clear(); }
    };

    /** (z^-1 - p) / (1 - p z^-1): path 1's one-sample delay at the design rate. */
    struct FirstOrderSection
    {
        float p = 0.0f;
        float x1 = 0.0f, y1 = 0.0f;

        inline float process (float x) noexcept
        {
            const auto y = p * (y1 - x) + x1;
            x1 = x;
            y1 = y;
            return y;
        }

        void clear() noexcept { x1 = y1 = 0.0f; }
    };

    std::array<Section, 4> path1 {};
    std::array<Section, 4> path2 {};
    FirstOrderSection delay;
};
} // namespace ferrox::modulation
