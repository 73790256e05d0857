#pragma once

#include <cmath>

namespace ferrox::drive
{
/**
    The saturating feedback amplifier of the Rarive Devar, one lane (channel)
    of it: the output y solves y + 0.099 f (10 (x + d y)) = 0, where f is
    linear up to |u| = 7.5 and saturates through a rational fit beyond, and d
    is the feedback amount. A fixed number of Newton steps per sample, in
    double precision, start from the previous sample's solution.
*/
struct RariveDevarAmp
{
    static constexpr int normalIterations = 8;
    static constexpr int highQualityIterations = 12;

    /** The saturating curve f (u) and the slope the Newton step uses with it. */
    struct Curve
    {
        double f;
        double slope;
    };

    [[nodiscard]] static Curve curve (double u) noexcept
    {
        if (std::abs (u) < 7.5)
            return { u, 0.99 };

        const auto t = -0.15064102962567955 * std::abs (u + 0.222161);
        const auto t2 = t * t;
        const auto t3 = t2 * t;
        const auto t4 = t2 * t2;
        const auto r = (t4 + 20.0 * t3 + 190.0 * t2 + 640.0 * t + 1680.0) / (t4 - 15.0 * t3 + 180.0 * t2 - 840.0 * t + 2180.0);
        return { (u < 0.0 ? -1.0 : 1.0) * (8.2 - r), r + 0.015064102962567955 };
    }

    /** Runs the Newton steps for input x and feedback d from the state y; the stage's output is -y. */
    static void solve (double& y, double x, double d, int numIterations) noexcept
    {
        for (int i = 0; i < numIterations; ++i)
        {
            const auto c = curve (10.0 * (x + d * y));
            y -= (y + 0.099 * c.f) / (1.0 + d * c.slope);
        }
    }
};
} // namespace ferrox::drive
