/*
 * Pins down how warps bend a curve's coordinates, first through the static functions and then
 * through a vertex that belongs to a graph. A table of hand-worked points is run through warp and
 * back through unwarp. Two sweeps over the warp types and amounts then check fixed ends, rising
 * order and the round trip. The last test changes a graph's settings between reads of one vertex,
 * so a cached position that outlived its settings would show.
 */
#include <gtest/gtest.h>
#include <tallow/Structures/src/Graph.hpp>

#include <cmath>

using TallowDISTRHO::CurveVertex;
using TallowDISTRHO::Graph;
using TallowDISTRHO::WarpType;

namespace
{
// Both sweeps walk this list, so a new warp type is left out of them until it is added here by
// hand.
const WarpType allWarpTypes[] = { WarpType::None, WarpType::BendPlus, WarpType::BendMinus, WarpType::BendPlusMinus,
                                  WarpType::SkewPlus, WarpType::SkewMinus, WarpType::SkewPlusMinus };
const float amounts[] = { 0.0f, 0.05f, 0.2f, 0.37f, 0.5f, 0.63f, 0.8f, 0.95f, 1.0f };

struct WarpCase
{
    WarpType type;
    float amount;
    float v;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WarpCase. Printing the type as a number also covers the row with type 42.
void PrintTo (const WarpCase& c, std::ostream* os)
{
    *os << "type " << static_cast<int> (c.type) << " amount " << c.amount << " v " << c.v;
}

class WarpTable : public ::testing::TestWithParam<WarpCase>
{
};
} // namespace

// Closed forms worked by hand: k = 2a + 1, bends around 0.5, skews as powers.
INSTANTIATE_TEST_SUITE_P (
    ClosedForms, WarpTable,
    ::testing::Values (
        WarpCase { WarpType::None, 0.7f, 0.3f, 0.3 },
        WarpCase { WarpType::BendPlus, 0.5f, 0.25f, (1.0 - 0.25) / 2.0 },      // k 2: (1 - 0.5^2) / 2
        WarpCase { WarpType::BendPlus, 0.5f, 0.75f, (1.0 + 0.25) / 2.0 },
        WarpCase { WarpType::BendPlus, 0.0f, 0.2f, 0.2 },                      // identity at amount 0
        WarpCase { WarpType::BendMinus, 0.5f, 0.25f, 0.25 / 2.0 },             // (2v)^2 / 2
        WarpCase { WarpType::BendMinus, 0.5f, 0.75f, 1.0 - 0.25 / 2.0 },
        WarpCase { WarpType::BendPlusMinus, 0.0f, 0.25f, (1.0 - 0.125) / 2.0 }, // inward, k 3
        WarpCase { WarpType::BendPlusMinus, 1.0f, 0.25f, 0.125 / 2.0 },        // outward, k 3
        WarpCase { WarpType::BendPlusMinus, 0.5f, 0.25f, 0.25 },               // identity in the middle
        WarpCase { WarpType::BendPlusMinus, 0.25f, 0.75f, (1.0 + 0.25) / 2.0 }, // inward, k 2
        WarpCase { WarpType::SkewPlus, 1.0f, 0.5f, 1.0 - 0.125 },
        WarpCase { WarpType::SkewMinus, 1.0f, 0.5f, 0.125 },
        WarpCase { WarpType::SkewMinus, 0.5f, 0.5f, 0.25 },
        WarpCase { WarpType::SkewPlusMinus, 0.0f, 0.5f, 1.0 - 0.125 },
        WarpCase { WarpType::SkewPlusMinus, 1.0f, 0.5f, 0.125 },
        WarpCase { WarpType::SkewPlusMinus, 0.5f, 0.3f, 0.3 },
        WarpCase { static_cast<WarpType> (42), 1.0f, 0.3f, 0.3 }));             // unknown types do nothing

// Each row is checked in both directions. BendPlus at amount 0.5 must take 0.25 to 0.375, and
// 0.375 back to 0.25, so a row needs a point where the warp can be undone.
TEST_P (WarpTable, MatchesClosedForm)
{
    const auto& c = GetParam();
    EXPECT_NEAR (CurveVertex::warp (c.v, c.amount, c.type), c.expected, 1.0e-6);
    EXPECT_NEAR (CurveVertex::unwarp (static_cast<float> (c.expected), c.amount, c.type), c.v, 1.0e-6);
}

TEST (Warp, KeepsEndsAndOrderForEveryTypeAndAmount)
{
    for (auto type : allWarpTypes)
        for (float amount : amounts)
        {
            // The ends are compared exactly: a result one rounding step away from 0 or 1 fails.
            EXPECT_EQ (CurveVertex::warp (0.0f, amount, type), 0.0f);
            EXPECT_EQ (CurveVertex::warp (1.0f, amount, type), 1.0f);

            float previous = 0.0f;
            for (int i = 1; i <= 200; ++i)
            {
                const float v = CurveVertex::warp (static_cast<float> (i) / 200.0f, amount, type);
                // Equal neighbours are allowed, because steps in a flat stretch may round to the
                // same float.
                EXPECT_GE (v, previous) << static_cast<int> (type) << " " << amount << " " << i;
                previous = v;
            }
        }
}

TEST (Warp, UnwarpInvertsWarpForEveryTypeAndAmount)
{
    for (auto type : allWarpTypes)
        for (float amount : amounts)
            for (int i = 0; i <= 400; ++i)
            {
                const float v = static_cast<float> (i) / 400.0f;

                // Where the warp flattens the curve, float rounding of its
                // output is magnified by the inverse's slope: allow for it.
                const float h = 1.0e-3f;
                // The window is cut off at 0 and 1, so the divisor is the width really used: about
                // 0.002 inside the range, 0.001 at either end.
                const float slope = (CurveVertex::warp (std::min (v + h, 1.0f), amount, type)
                                     - CurveVertex::warp (std::max (v - h, 0.0f), amount, type))
                                    / (std::min (v + h, 1.0f) - std::max (v - h, 0.0f));
                // The floor avoids dividing by zero. SkewMinus at amount 1 has a slope near 1e-6
                // at v = 0, which allows about 0.2; a slope of 1 allows 2.2e-6.
                const double tolerance = 2.0e-6 + 2.0e-7 / std::max (slope, 1.0e-6f);

                EXPECT_NEAR (CurveVertex::unwarp (CurveVertex::warp (v, amount, type), amount, type), v, tolerance)
                    << static_cast<int> (type) << " " << amount << " " << v;
                // A fixed tolerance is enough this way round: the rounding error of unwarp is
                // scaled by the slope of warp, which is at most about 3.
                EXPECT_NEAR (CurveVertex::warp (CurveVertex::unwarp (v, amount, type), amount, type), v, 2.0e-6)
                    << static_cast<int> (type) << " " << amount << " " << v;
            }
}

TEST (CurveVertex, CachedWarpFollowsTheOwnersSettings)
{
    Graph graph;
    CurveVertex vertex (0.5f, 0.5f, 0.0f, TallowDISTRHO::CurveType::SinglePower, &graph);
    // Reading before the settings change gives the vertex a chance to cache 0.5, which the next
    // reads must not return.
    EXPECT_EQ (vertex.warpedX(), 0.5f);

    graph.setHorizontalWarpType (static_cast<int> (WarpType::SkewMinus));
    graph.setHorizontalWarpAmount (1.0f);
    EXPECT_FLOAT_EQ (vertex.warpedX(), 0.125f);

    graph.setHorizontalWarpAmount (0.5f);
    EXPECT_FLOAT_EQ (vertex.warpedX(), 0.25f);

    graph.setVerticalWarpType (static_cast<int> (WarpType::SkewPlus));
    graph.setVerticalWarpAmount (1.0f);
    EXPECT_FLOAT_EQ (vertex.warpedY(), 0.875f);

    // Positions are given warped and stored unwarped.
    vertex.setPosition (0.125f, 0.875f);
    // The horizontal amount is still 0.5 here, so the stored x is the square root of 0.125, about
    // 0.354. For y, 1 - (1 - 0.5)^3 = 0.875 leads back to 0.5.
    EXPECT_NEAR (vertex.getX(), std::pow (0.125f, 0.5f), 1.0e-6f); // SkewMinus at 0.5: v^2
    EXPECT_NEAR (vertex.getY(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (vertex.warpedX(), 0.125f, 1.0e-6f);
    EXPECT_NEAR (vertex.warpedY(), 0.875f, 1.0e-6f);
}
