#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFDiodePairTable.h>

using namespace ferrox::wdft;

namespace
{
struct Pair
{
    ResistorT<float> R { 47000.0f };
    DiodePairT<float, decltype (R)> dp { R, 2.52e-9f };
};

/**
    The largest deviation of the table from the pair's own omega difference over u from 0 to far
    beyond the table, relative to 1 + |g|. The omega approximation changes formula at two arguments
    and bends sharply there; the segments across those points deviate most (about 5e-5).
*/
float worstDeviation (DiodePairTable& table, const Pair& p)
{
    float worst = 0.0f;
    for (float u = 0.0f; u < 20000.0f; u = u < 1.0e-3f ? u + 1.0e-4f : u * 1.0007f)
    {
        const auto exact = p.dp.omegaDifference (u);
        worst = std::max (worst, std::abs (table.difference (p.dp, u) - exact) / (1.0f + std::abs (exact)));
    }
    return worst;
}

TEST (WDFDiodePairTable, FollowsThePairsOmegaDifferenceAcrossAndBeyondItsRange)
{
    Pair p;
    DiodePairTable table;
    table.follow (p.dp);
    EXPECT_LT (worstDeviation (table, p), 1.0e-4f);
    EXPECT_EQ (table.difference (p.dp, 0.0f), 0.0f);

    const auto big = 1.0e6f; // beyond the table: computed exactly
    EXPECT_EQ (table.difference (p.dp, big), p.dp.omegaDifference (big));
    EXPECT_TRUE (std::isnan (table.difference (p.dp, std::numeric_limits<float>::quiet_NaN())));

    for (const auto a : { -3.0f, -0.02f, 0.0f, 1.0e-7f, 0.3f, 40.0f })
    {
        const auto fromTable = table.reflection (p.dp, a);
        const auto exact = p.dp.reflection (a);
        EXPECT_EQ (fromTable.scale, exact.scale) << a;
        EXPECT_NEAR (fromTable.difference, exact.difference, 1.0e-4f * (1.0f + std::abs (exact.difference))) << a;
    }
}

/** A new port resistance or diode model moves L: the segments filled before are not used again. */
TEST (WDFDiodePairTable, StartsOverWhenThePairsParametersChange)
{
    Pair p;
    DiodePairTable table;
    table.follow (p.dp);
    ASSERT_LT (worstDeviation (table, p), 1.0e-4f); // every segment filled for the first L

    p.R.setResistance (470.0f);
    table.follow (p.dp);
    EXPECT_LT (worstDeviation (table, p), 1.0e-4f);

    p.dp.setDiodeModel (1.0e-6f, 0.02585f, 3.0f);
    table.follow (p.dp);
    EXPECT_LT (worstDeviation (table, p), 1.0e-4f);
}
} // namespace
