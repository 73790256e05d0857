/*
 * Checks how a Graph turns an input into an output. Graph::segmentValue computes one segment from
 * its end points, tension and type, and is compared with double-precision closed forms through a
 * table and, for the power shapes, bit for bit with referencePowerSegment. It then serves as the
 * yardstick for Graph::evaluate, which looks an input up among the vertices. The remaining tests
 * change curves through insertion, removal, warps and clearing, and check that lookups follow.
 * Failure reports on stderr are captured and matched as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tallow/Structures/src/Graph.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using TallowDISTRHO::CurveType;
using TallowDISTRHO::Graph;
using TallowDISTRHO::WarpType;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The exponent a tension gives the power shapes: 14 |l| + 1 with l = sign(b) |b|^1.2, b = tension / 100. */
double powerExponent (double tension)
{
    // The sign of the tension is dropped, so the table's entries pick the plain or mirrored form
    // themselves. For 50, 0.5^1.2 is about 0.435, and 14 times that plus 1 gives about 7.09; for 0
    // the exponent is 1, a straight line.
    return 14.0 * std::pow (std::fabs (tension) * 0.01, 1.2) + 1.0;
}

/** A curve with the given vertices, in order, built through the editing calls. */
Graph makeCurve (std::initializer_list<std::tuple<float, float, float, CurveType>> points)
{
    Graph graph;
    // A new Graph already holds (0, 0) and (1, 1), which would otherwise stay beside the given
    // points.
    graph.clear();
    for (const auto& [x, y, tension, type] : points)
        graph.insertVertex (x, y, tension, type);
    return graph;
}

struct SegmentCase
{
    const char* name;
    CurveType type;
    float tension;
    float x;
    double expected;
};

void PrintTo (const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentTable : public ::testing::TestWithParam<SegmentCase>
{
};
} // namespace

TEST (Graph, NewCurveIsTheIdentity)
{
    Graph graph;
    ASSERT_EQ (graph.getVertexCount(), 2);
    for (int i = -100; i <= 100; ++i)
    {
        const float x = static_cast<float> (i) / 100.0f;
        EXPECT_EQ (graph.evaluate (x), x);
    }
}

TEST (Graph, InputOnAVertexReturnsItsWarpedY)
{
    auto graph = makeCurve ({ { 0.0f, 0.0f, 0.0f, CurveType::SinglePower },
                              { 0.5f, 0.8f, 37.0f, CurveType::Wave },
                              { 1.0f, 1.0f, 0.0f, CurveType::SinglePower } });
    // The Wave type and tension 37 shape the segment to the right of this vertex; on the vertex
    // itself they may not disturb y, hence the exact comparison.
    EXPECT_EQ (graph.evaluate (0.5f), 0.8f);
    EXPECT_EQ (graph.evaluate (-0.5f), -0.8f);

    graph.setVerticalWarpType (static_cast<int> (WarpType::SkewMinus));
    graph.setVerticalWarpAmount (1.0f);
    // SkewMinus at amount 1 cubes the coordinate: 0.8 becomes 0.512.
    EXPECT_FLOAT_EQ (graph.evaluate (0.5f), 0.8f * 0.8f * 0.8f);
}

TEST (Graph, LookupIsOddForEveryCurve)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), tension (-100.0f, 100.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        Graph graph;
        for (int i = 0; i < 10; ++i)
            graph.insertVertex (unit (random), unit (random), tension (random), static_cast<CurveType> (random() % 4));
        for (int i = 0; i < graph.getVertexCount(); ++i)
            graph.setTensionAt (i, tension (random));

        for (int i = 0; i <= 200; ++i)
        {
            const float x = static_cast<float> (i) / 200.0f;
            EXPECT_EQ (graph.evaluate (-x), -graph.evaluate (x)) << trial << " " << x;
        }
    }
}

// The lookup keeps each vertex's curvature with its tension instead of
// deriving it per sample: whichever way a tension changes, the curve must
// follow it exactly as the segment formula does.
TEST (Graph, LookupFollowsEveryWayATensionChanges)
{
    // Walks x from 0.01 to 0.49, so vertex 1 must be at warped x 0.5 whenever this is called.
    // segmentValue is given the tension afresh, while evaluate uses what the vertex keeps, so a
    // stale curvature shows as a difference.
    const auto expectSegmentShape = [] (Graph& graph, const char* how)
    {
        auto& left = graph.vertexAt (0);
        auto& right = graph.vertexAt (1);
        for (int i = 1; i < 50; ++i)
        {
            const float x = static_cast<float> (i) / 100.0f;
            EXPECT_EQ (graph.evaluate (x), Graph::segmentValue (x, left.getTension(), left.getType(), left.warpedX(),
                                                                left.warpedY(), right.warpedX(), right.warpedY()))
                << how << " at " << x;
        }
    };

    for (const auto type : { CurveType::SinglePower, CurveType::DoublePower, CurveType::Stairs, CurveType::Wave })
    {
        auto graph = makeCurve ({ { 0.0f, 0.0f, 0.0f, type }, { 0.5f, 0.75f, 0.0f, type }, { 1.0f, 1.0f, 0.0f, type } });
        expectSegmentShape (graph, "straight");

        graph.setTensionAt (0, 63.0f);
        expectSegmentShape (graph, "setTensionAt");

        graph.vertexAt (0).setTension (-41.0f);
        expectSegmentShape (graph, "setTension");

        // The first record's tension, 0x1.9p+6, is 100. The records carry type 0, so the type
        // under test has to be set again afterwards.
        ASSERT_NE (graph.fromStateString ("0x0p+0,0x0p+0,0x1.9p+6,0;0x1p-1,0x1.8p-1,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;"), nullptr);
        graph.vertexAt (0).setType (type);
        expectSegmentShape (graph, "fromStateString");

        // The new vertex lands at index 1 and pushes (0.5, 0.75) to index 2; removing it moves
        // that vertex back, which restores the segment from 0 to 0.5 that the helper expects.
        graph.insertVertex (0.25f, 0.5f, -100.0f, type);
        graph.removeVertex (1);
        expectSegmentShape (graph, "insert and remove");

        // Both graphs are checked after the copy's tension changes, so a vertex shared between
        // them would show.
        Graph copy = graph;
        copy.setTensionAt (0, 7.5f);
        expectSegmentShape (copy, "copy");
        expectSegmentShape (graph, "original");
    }
}

TEST (Graph, SegmentOfZeroWidthGivesItsRightEndWithTheInputsSign)
{
    // With x1 equal to x2 the position (x - x1) / (x2 - x1) would be 0 / 0; the answer is y2 = 0.9
    // instead, negated for the negative input.
    EXPECT_EQ (Graph::segmentValue (0.3f, 40.0f, CurveType::SinglePower, 0.3f, 0.2f, 0.3f, 0.9f), 0.9f);
    EXPECT_EQ (Graph::segmentValue (-0.3f, 40.0f, CurveType::Wave, 0.3f, 0.2f, 0.3f, 0.9f), -0.9f);
}

// One segment from (0.25, 0.125) to (0.75, 0.875): w 0.5, h 0.75, middle (0.5, 0.5).
// The ends are exact in binary, so the step edges fall exactly where written.
INSTANTIATE_TEST_SUITE_P (
    ClosedForms, SegmentTable,
    ::testing::Values (
        SegmentCase { "single_linear", CurveType::SinglePower, 0.0f, 0.375f, 0.3125 },
        SegmentCase { "single_positive", CurveType::SinglePower, 50.0f, 0.375f, 0.125 + 0.75 * std::pow (0.25, powerExponent (50)) },
        SegmentCase { "single_negative", CurveType::SinglePower, -50.0f, 0.375f, 0.875 - 0.75 * std::pow (0.75, powerExponent (50)) },
        SegmentCase { "single_negative_input", CurveType::SinglePower, 50.0f, -0.625f, -(0.125 + 0.75 * std::pow (0.75, powerExponent (50))) },
        SegmentCase { "double_positive_first_half", CurveType::DoublePower, 60.0f, 0.375f, 0.125 + 0.375 * std::pow (0.5, powerExponent (60)) },
        SegmentCase { "double_positive_second_half", CurveType::DoublePower, 60.0f, 0.625f, 0.875 - 0.375 * std::pow (0.5, powerExponent (60)) },
        SegmentCase { "double_negative_first_half", CurveType::DoublePower, -60.0f, 0.375f, 0.5 - 0.375 * std::pow (0.5, powerExponent (60)) },
        SegmentCase { "double_negative_second_half", CurveType::DoublePower, -60.0f, 0.625f, 0.5 + 0.375 * std::pow (0.5, powerExponent (60)) },
        SegmentCase { "double_middle", CurveType::DoublePower, 60.0f, 0.5f, 0.5 },
        SegmentCase { "stairs_linear", CurveType::Stairs, 0.0f, 0.375f, 0.3125 },
        SegmentCase { "stairs_two_levels_below_half", CurveType::Stairs, 100.0f, 0.499f, 0.125 },
        SegmentCase { "stairs_two_levels_from_half", CurveType::Stairs, 100.0f, 0.5f, 0.875 },
        SegmentCase { "stairs_two_levels_end", CurveType::Stairs, 100.0f, 0.75f, 0.875 },
        SegmentCase { "stairs_negative_start", CurveType::Stairs, -100.0f, 0.25f, 0.5 },
        SegmentCase { "stairs_negative_inside", CurveType::Stairs, -100.0f, 0.74f, 0.5 },
        SegmentCase { "stairs_negative_end", CurveType::Stairs, -100.0f, 0.75f, 0.875 },
        SegmentCase { "wave_half_cosine", CurveType::Wave, 0.0f, 0.375f, 0.125 + 0.75 * (1.0 - std::cos (pi * 0.25)) / 2.0 },
        SegmentCase { "wave_half_cosine_end", CurveType::Wave, 0.0f, 0.75f, 0.875 },
        // tension 30: l = 0.3^1.2, n = floor(100 l) = 23, so 47 half periods; the first peak is at u = 1/47.
        SegmentCase { "wave_first_peak", CurveType::Wave, 30.0f, 0.25f + 0.5f / 47.0f, 0.875 },
        SegmentCase { "wave_first_trough", CurveType::Wave, 30.0f, 0.25f + 1.0f / 47.0f, 0.125 },
        SegmentCase { "wave_negative_arcsine", CurveType::Wave, -1.0f, 0.375f, 0.125 + 0.75 * std::asin ((1.0 - std::cos (pi * 0.25)) / 2.0) * 2.0 / pi },
        SegmentCase { "unknown_type_passes_input", static_cast<CurveType> (9), 50.0f, -0.3f, -0.3 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_P (SegmentTable, MatchesClosedForm)
{
    const auto& c = GetParam();
    // The end points are fixed to those the table's closed forms assume. For single_linear, u =
    // (0.375 - 0.25) / 0.5 = 0.25, so y = 0.125 + 0.75 * 0.25 = 0.3125. The tolerance covers the
    // gap between float arithmetic and the double expectation.
    EXPECT_NEAR (Graph::segmentValue (c.x, c.tension, c.type, 0.25f, 0.125f, 0.75f, 0.875f), c.expected, 2.0e-6);
}

/**
    The power segments written out with the library's pow everywhere, as the
    float arithmetic of the curve does it: the curve's own evaluation skips
    pow where its result is exact, and must agree bit for bit.
*/
float referencePowerSegment (float x, float tension, CurveType type, float x1, float y1, float x2, float y2)
{
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    const float m = std::fabs (x);
    const float b = tension * 0.01f;
    // pow of a negative base with exponent 1.2 is NaN, so the sign is handled outside. A tension
    // of -0 takes the first branch, since -0 >= 0 holds.
    const float l = b >= 0.0f ? std::pow (b, 1.2f) : -std::pow (-b, 1.2f);
    const float w = x2 - x1;
    const float h = y2 - y1;
    // Runs from 1 at tension 0 to 14 * 1 + 1 = 15 at 100 or -100.
    const float e = 14.0f * std::fabs (l) + 1.0f;
    if (type == CurveType::SinglePower)
    {
        const float u = (m - x1) / w;
        // Negative tension applies the same power from the right end, which turns the curve by
        // half a turn: at u = 0.25 it takes h * 0.75^e off y2.
        return s * (l >= 0.0f ? y1 + h * std::pow (u, e) : y2 - h * std::pow (1.0f - u, e));
    }
    const float xm = x1 + w / 2.0f;
    const float ym = y1 + h / 2.0f;
    // The midpoint belongs to the first half; there u1 is 1 and both signs of tension give the
    // middle y.
    if (m <= xm)
    {
        const float u1 = (m - x1) / (w / 2.0f);
        return s * (l >= 0.0f ? y1 + (h / 2.0f) * std::pow (u1, e) : ym - (h / 2.0f) * std::pow (1.0f - u1, e));
    }
    // The differences keep this grouping, since regrouped float operations can round differently
    // and the comparison is by bits.
    const float u2 = (m - xm) / (x2 - xm);
    // The signs swap roles against the first half, so positive tension is flat at both ends and
    // steep in the middle. With tension 60 and x 0.625, u2 is 0.5 and y = 0.875 - 0.375 * 0.5^e.
    return s * (l <= 0.0f ? ym + (y2 - ym) * std::pow (u2, e) : y2 - (y2 - ym) * std::pow (1.0f - u2, e));
}

TEST (Graph, PowerSegmentsAgreeBitForBitWithTheirFormula)
{
    for (auto type : { CurveType::SinglePower, CurveType::DoublePower })
        for (float tension : { 0.0f, -0.0f, 1.0e-4f, -1.0e-4f, 7.5f, -7.5f, 100.0f, -100.0f })
            for (int i = -100; i <= 100; ++i)
            {
                // Folds i so that x runs over 0.25 to 0.75 for both signs of the input; i = 0
                // gives 0.25, and 100 and -100 give 0.75.
                const float x = 0.25f + 0.5f * std::fabs ((float) i / 100.0f);
                const float signedX = i < 0 ? -x : x;
                const auto expected = referencePowerSegment (signedX, tension, type, 0.25f, 0.125f, 0.75f, 0.875f);
                const auto actual = Graph::segmentValue (signedX, tension, type, 0.25f, 0.125f, 0.75f, 0.875f);
                // Compares bytes because == would take -0 for 0.
                ASSERT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0)
                    << "type " << static_cast<int> (type) << ", tension " << tension << ", x " << signedX << ": " << actual << " vs " << expected;
            }
}

TEST (Graph, StairsWithTinyTensionsStayInsideTheSegment)
{
    for (float tension : { 1.0e-6f, 0.001f, 0.0173f, -0.001f })
        for (float x : { 0.25f, 0.35f, 0.74f, 0.75f })
        {
            const float y = Graph::segmentValue (x, tension, CurveType::Stairs, 0.25f, 0.125f, 0.75f, 0.875f);
            // No tolerance: a result one rounding step past either end would fail.
            EXPECT_GE (y, 0.125f);
            EXPECT_LE (y, 0.875f);
        }
}

TEST (Graph, HorizontalWarpMovesTheVerticesItFinds)
{
    auto graph = makeCurve ({ { 0.0f, 0.0f, 0.0f, CurveType::SinglePower },
                              { 0.5f, 0.7f, 0.0f, CurveType::SinglePower },
                              { 1.0f, 1.0f, 0.0f, CurveType::SinglePower } });
    EXPECT_FLOAT_EQ (graph.evaluate (0.25f), 0.35f);

    graph.setHorizontalWarpType (static_cast<int> (WarpType::SkewMinus));
    graph.setHorizontalWarpAmount (1.0f);
    // The stored x stays 0.5 while the warped x becomes 0.5^3 = 0.125, so the halfway input moves
    // from 0.25 to 0.0625 and still gives 0.35.
    EXPECT_FLOAT_EQ (graph.vertexAt (1).warpedX(), 0.125f);
    EXPECT_FLOAT_EQ (graph.evaluate (0.125f), 0.7f);
    EXPECT_FLOAT_EQ (graph.evaluate (0.0625f), 0.35f);

    // The caches notice a new amount without being told.
    graph.setHorizontalWarpAmount (0.0f);
    EXPECT_FLOAT_EQ (graph.evaluate (0.25f), 0.35f);
}

TEST (Graph, InsertionKeepsOrderAndStoresUnwarpedCoordinates)
{
    Graph graph;
    graph.insertVertex (0.5f, 0.2f, 10.0f, CurveType::Stairs);
    graph.insertVertex (0.5f, 0.7f, 20.0f, CurveType::Wave); // same x: goes after
    graph.insertVertex (0.25f, 0.1f, 0.0f, CurveType::SinglePower);
    ASSERT_EQ (graph.getVertexCount(), 5);
    EXPECT_EQ (graph.vertexAt (1).getX(), 0.25f);
    EXPECT_EQ (graph.vertexAt (2).getY(), 0.2f);
    EXPECT_EQ (graph.vertexAt (3).getY(), 0.7f);
    EXPECT_EQ (graph.vertexAt (3).getType(), CurveType::Wave);
    EXPECT_EQ (graph.vertexAt (4).getX(), 1.0f);

    graph.removeVertex (1);
    ASSERT_EQ (graph.getVertexCount(), 4);
    // Removal closes the gap: index 1 is now the first of the two vertices at x 0.5.
    EXPECT_EQ (graph.vertexAt (1).getY(), 0.2f);

    Graph warped;
    warped.setHorizontalWarpType (static_cast<int> (WarpType::SkewMinus));
    warped.setHorizontalWarpAmount (1.0f);
    warped.insertVertex (0.125f, 0.5f, 0.0f, CurveType::SinglePower);
    // insertVertex takes the position as seen on the warped curve and stores its inverse: the cube
    // root of 0.125 is 0.5.
    EXPECT_NEAR (warped.vertexAt (1).getX(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (warped.vertexAt (1).warpedX(), 0.125f, 1.0e-6f);
}

TEST (Graph, FullCurveIgnoresInsertion)
{
    Graph graph;
    // x stays below 1 and repeats after 97 calls. There are more calls than free slots, and the
    // surplus is dropped.
    for (int i = 0; i < 200; ++i)
        graph.insertVertex (static_cast<float> (i % 97) / 97.0f, 0.5f, 0.0f, CurveType::SinglePower);
    ASSERT_EQ (graph.getVertexCount(), Graph::maxVertices);

    const std::string before = graph.toStateString();
    graph.insertVertex (0.5f, 0.1f, 0.0f, CurveType::Wave);
    EXPECT_EQ (graph.getVertexCount(), Graph::maxVertices);
    EXPECT_EQ (graph.toStateString(), before);
}

TEST (Graph, ReportsOutOfRangeLookupsAndIndicesAndCarriesOn)
{
    Graph graph;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ (graph.evaluate (1.5f), 1.5f);
    // The report is matched literally, path and line number included, so a change to that text
    // fails here. Each capture must be fetched before another starts, since GoogleTest allows one
    // stderr capture at a time.
    EXPECT_THAT (::testing::internal::GetCapturedStderr(),
                 ::testing::HasSubstr ("assertion failure: \"absX <= 1.0f\" in file Structures/src/Graph, line 411"));

    ::testing::internal::CaptureStderr();
    graph.vertexAt (2);
    graph.vertexAt (1000); // reported, and still inside the slots
    EXPECT_THAT (::testing::internal::GetCapturedStderr(),
                 ::testing::HasSubstr ("assertion failure: \"index < vertexCount\" in file Structures/src/Graph, line 517"));
}

TEST (Graph, CurveBrokenByEditingHoldsItsEnds)
{
    Graph graph;
    graph.removeVertex (0); // only (1, 1) is left: nothing below it
    // Inputs below the first vertex take its y, with the input's sign.
    EXPECT_EQ (graph.evaluate (0.5f), 1.0f);
    EXPECT_EQ (graph.evaluate (-0.5f), -1.0f);

    graph.clear();
    // Without vertices the input comes back unchanged.
    EXPECT_EQ (graph.evaluate (0.5f), 0.5f);
}
