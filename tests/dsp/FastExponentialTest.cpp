#include <gtest/gtest.h>

#include <thrum/dsp/FastExponential.h>

#include <array>
#include <cmath>

namespace
{
template <typename Function>
std::array<float, 4> lanesOf (Function&& f, float v0, float v1, float v2, float v3)
{
    alignas (16) std::array<float, 4> out {};
    f (ferrox::FloatLanes { v0, v1, v2, v3 }).store_aligned (out.data());
    return out;
}
} // namespace

// Relative error of e^v - 1 against double precision over the whole range the
// processors clamp to, densest near 0 where a naive e^v - 1 would cancel.
TEST (FastExponential, ExpMinusOneStaysWithinTwoUnitsInTheLastPlace)
{
    double worst = 0.0;
    for (int i = -200000; i <= 200000; i += 4)
    {
        const auto v = (float) (20.0 * std::sinh (3.0 * i / 200000.0) / std::sinh (3.0));
        const auto got = lanesOf (ferrox::expMinusOne, v, v * 0.5f, -v, v * 1.0e-4f);
        const float inputs[] = { v, v * 0.5f, -v, v * 1.0e-4f };
        for (int l = 0; l < 4; ++l)
        {
            const auto exact = std::expm1 ((double) inputs[l]);
            if (exact != 0.0)
                worst = std::max (worst, std::abs (got[(size_t) l] - exact) / std::abs (exact));
        }
    }
    EXPECT_LT (worst, 1.3e-7);
}

// Relative error of e^v over the range the Newton-solved drives clamp their
// diode exponents to, where e^v spans 75 decades.
TEST (FastExponential, ExpKeepsItsRelativeAccuracyOverTheWholeClampedRange)
{
    double worst = 0.0;
    for (int i = -100000; i <= 100000; ++i)
    {
        const auto v = (float) (87.0 * i / 100000.0);
        const auto got = lanesOf (ferrox::fastExp, v, -v, v * 0.01f, -v * 0.01f);
        const float inputs[] = { v, -v, v * 0.01f, -v * 0.01f };
        for (int l = 0; l < 4; ++l)
            worst = std::max (worst, std::abs (got[(size_t) l] / std::exp ((double) inputs[l]) - 1.0));
    }
    EXPECT_LT (worst, 2.0e-7);
}

TEST (FastExponential, TanhOfHalfIsTanhAndSaturatesCleanly)
{
    for (const auto v : { -1000.0f, -40.0f, -3.0f, -1.0e-6f, 0.0f, 1.0e-6f, 0.5f, 7.0f, 40.0f, 1000.0f })
    {
        const auto got = lanesOf (ferrox::tanhOfHalf, v, v, v, v)[0];
        EXPECT_NEAR (got, std::tanh (0.5 * v), 2.5e-7 * std::max (1.0, std::abs (std::tanh (0.5 * v)))) << "v = " << v;
        EXPECT_LE (std::abs (got), 1.0f);
    }
}
