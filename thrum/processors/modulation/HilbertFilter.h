#pragma once

#include <array>
#include <cstddef>
#include <utility>

namespace ferrox::modulation
{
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

    /** Replaces a[i] by out1 and writes out2 to b[i]; a and b must not overlap. */
    void processBlock (float* a, float* b, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto [out1, out2] = processSample (a[i]);
            a[i] = out1;
            b[i] = out2;
        }
    }

private:
    struct Section
    {
        float a = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        inline float process (float x) noexcept
        {
            const auto y = (x + y2) * a - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    };

    std::array<Section, 4> path1 {};
    std::array<Section, 4> path2 {};
    float z = 0.0f;
};
} // namespace ferrox::modulation
