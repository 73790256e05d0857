/*
 * Checks the text form of a Graph in both directions: toStateString writes one record per vertex
 * (x, y, tension, type, closed by a semicolon), and fromStateString replaces the vertices from
 * such text or returns null. Accepted text is checked field by field, or bit by bit after a round
 * trip. Rejected text comes from a table: the parametrised test builds a graph with previousCurve,
 * feeds it one entry and compares text, warps, bipolar flag and one evaluated point with their
 * earlier values.
 */
#include <gtest/gtest.h>
#include <tallow/Structures/src/Graph.hpp>

#include <cstring>
#include <random>
#include <string>

using TallowDISTRHO::CurveType;
using TallowDISTRHO::Graph;

namespace
{
// Two records, (0, 0) and (1, 1) with tension 0 and type 0. The table also appends a character to
// it, so it has to stay valid by itself.
const std::string identity = "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;";

std::string repeatRecord (const std::string& record, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += record;
    return text;
}

/** n records from x 0 to x 1 in equal steps. */
std::string evenCurve (int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
    {
        char record[96];
        // The division is rounded to float before it is widened for %a, so each printed x is
        // exactly a float. With n = 3 the x values are 0, 0x1p-1 and 1. Testing for the last
        // record first makes it exactly 1 and keeps n = 1 from dividing 0 by 0.
        std::snprintf (record, sizeof record, "%a,0x1p-1,0x0p+0,0;", i == n - 1 ? 1.0 : static_cast<double> (static_cast<float> (i) / static_cast<float> (n - 1)));
        text += record;
    }
    return text;
}

uint32_t bitsOf (float value)
{
    uint32_t bits;
    // Copies the representation, so a comparison tells 0 from -0, which == treats as equal.
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** A curve made of a known, valid record list that the rejection cases can be checked against. */
Graph previousCurve()
{
    Graph graph;
    // An EXPECT is needed here: the ASSERT macros return without a value, which doesn't compile in
    // a function returning a Graph. 0x1.9p+5 is 1.5625 * 32 = 50.
    EXPECT_NE (graph.fromStateString ("0x0p+0,0x1p-2,0x1.9p+5,1;0x1p-1,0x1p-1,-0x1.9p+5,3;0x1p+0,0x1p+0,0x0p+0,2;"), nullptr);
    // Warps and the bipolar flag are absent from the text, so the rejection test has to compare
    // these values separately.
    graph.setHorizontalWarpType (4);
    graph.setHorizontalWarpAmount (0.25f);
    graph.setBipolarMode (true);
    return graph;
}

struct RejectionCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    std::string text;
};

void PrintTo (const RejectionCase& c, std::ostream* os) { *os << c.name; }

class RejectedStates : public ::testing::TestWithParam<RejectionCase>
{
};
} // namespace

TEST (GraphStateString, DefaultCurveEncodesExactly)
{
    Graph graph;
    EXPECT_EQ (graph.toStateString(), identity);
}

TEST (GraphStateString, WritesStoredCoordinatesTensionAndType)
{
    Graph graph;
    graph.setHorizontalWarpType (5);
    graph.setHorizontalWarpAmount (0.5f);
    graph.setTensionAt (0, -50.0f);
    graph.vertexAt (0).setType (CurveType::Wave);
    graph.insertVertex (0.25f, 0.75f, 0.0f, CurveType::Stairs); // warped 0.25 is stored 0.5 (x^2)

    // The inserted record shows the unwarped x, 0.5, between the two default vertices. Types
    // appear as their numbers: Wave is 3, Stairs 2.
    EXPECT_EQ (std::string (graph.toStateString()),
               "0x0p+0,0x0p+0,-0x1.9p+5,3;0x1p-1,0x1.8p-1,0x0p+0,2;0x1p+0,0x1p+0,0x0p+0,0;");
}

TEST (GraphStateString, ReadsRecordsAndPointsAtTheLastSeparator)
{
    Graph graph;
    graph.setVerticalWarpType (2);
    // The writer spells 0.5 as 0x1p-1; the reader has to take 0x0.8p+0, with a leading 0, as well.
    const std::string text = "0x0p+0,0x1p-2,0x1.9p+5,1;0x0.8p+0,0x1p-1,-0x1.9p+5,3;0x1p+0,0x1p+0,0x0p+0,2;";
    const char* last = graph.fromStateString (text.c_str());

    // The result points at the final semicolon itself, not past it.
    ASSERT_EQ (last, text.c_str() + text.size() - 1);
    ASSERT_EQ (graph.getVertexCount(), 3);
    EXPECT_EQ (graph.vertexAt (0).getY(), 0.25f);
    EXPECT_EQ (graph.vertexAt (0).getTension(), 50.0f);
    EXPECT_EQ (graph.vertexAt (0).getType(), CurveType::DoublePower);
    EXPECT_EQ (graph.vertexAt (1).getX(), 0.5f);
    EXPECT_EQ (graph.vertexAt (1).getTension(), -50.0f);
    EXPECT_EQ (graph.vertexAt (2).getType(), CurveType::Stairs);
    EXPECT_EQ (graph.getVerticalWarpType(), 2); // warps are not part of the text
}

TEST (GraphStateString, RandomCurvesRoundTripBitForBit)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), tension (-100.0f, 100.0f);

    for (int trial = 0; trial < 200; ++trial)
    {
        Graph source;
        const int inner = static_cast<int> (random() % 98); // 2..99 vertices in all
        for (int i = 0; i < inner; ++i)
            source.insertVertex (unit (random), unit (random), tension (random), static_cast<CurveType> (random() % 4));
        // Covers the two default end vertices too, which the insertion loop leaves at tension 0.
        for (int i = 0; i < source.getVertexCount(); ++i)
            source.setTensionAt (i, tension (random));

        const std::string text = source.toStateString();
        Graph copy;
        ASSERT_NE (copy.fromStateString (text.c_str()), nullptr) << text;
        ASSERT_EQ (copy.getVertexCount(), source.getVertexCount());
        for (int i = 0; i < source.getVertexCount(); ++i)
        {
            EXPECT_EQ (bitsOf (copy.vertexAt (i).getX()), bitsOf (source.vertexAt (i).getX()));
            EXPECT_EQ (bitsOf (copy.vertexAt (i).getY()), bitsOf (source.vertexAt (i).getY()));
            EXPECT_EQ (bitsOf (copy.vertexAt (i).getTension()), bitsOf (source.vertexAt (i).getTension()));
            EXPECT_EQ (copy.vertexAt (i).getType(), source.vertexAt (i).getType());
        }
        EXPECT_EQ (copy.toStateString(), text);
    }
}

TEST (GraphStateString, AcceptsTheLargestCurveAndRepeatedX)
{
    Graph graph;
    EXPECT_NE (graph.fromStateString (evenCurve (Graph::maxVertices).c_str()), nullptr);
    EXPECT_EQ (graph.getVertexCount(), Graph::maxVertices);

    EXPECT_NE (graph.fromStateString ("0x0p+0,0x0p+0,0x0p+0,0;0x1p-1,0x1p-2,0x0p+0,0;0x1p-1,0x1p-1,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;"), nullptr);
    EXPECT_EQ (graph.getVertexCount(), 4);
    // Of the two vertices at x 0.5 the later one starts the right-hand segment: from (0.5, 0.5) to
    // (1, 1) the value at 0.75 is 0.75, whereas starting at (0.5, 0.25) would give 0.625.
    EXPECT_EQ (graph.evaluate (0.75f), 0.75f);
}

// Every one of these leaves the previous curve exactly as it was: vertices,
// warps and bipolar flag.
INSTANTIATE_TEST_SUITE_P (
    Table, RejectedStates,
    ::testing::Values (
        RejectionCase { "empty", "" },
        RejectionCase { "one_record", "0x0p+0,0x0p+0,0x0p+0,0;" },
        RejectionCase { "one_hundred_records", evenCurve (100) },
        RejectionCase { "far_too_many_records", repeatRecord ("0x0p+0,0x0p+0,0x0p+0,0;", 5000) + "0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "first_x_not_zero", "0x1p-3,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "last_x_not_one", "0x0p+0,0x0p+0,0x0p+0,0;0x1.fffffep-1,0x1p+0,0x0p+0,0;" },
        RejectionCase { "x_decreasing", "0x0p+0,0x0p+0,0x0p+0,0;0x1.8p-1,0x0p+0,0x0p+0,0;0x1p-1,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "x_beyond_one", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+1,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "infinite_exponent", "0x0p+0,0x0p+0,0x1p+5000,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "y_beyond_one", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+1,0x0p+0,0;" },
        RejectionCase { "y_negative", "0x0p+0,-0x1p-4,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "tension_beyond_100", "0x0p+0,0x0p+0,0x1.ap+6,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "malformed_number", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,1.0,0x0p+0,0;" },
        RejectionCase { "bad_digit", "0x0p+0,0x0p+0,0x0p+0,0;0x1.Fp-1,0x1p+0,0x0p+0,0;" },
        RejectionCase { "missing_type", "0x0p+0,0x0p+0,0x0p+0,;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "type_out_of_int_range", "0x0p+0,0x0p+0,0x0p+0,99999999999;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "wrong_separator", "0x0p+0;0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;" },
        RejectionCase { "missing_final_separator", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0" },
        RejectionCase { "truncated_record", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0" },
        RejectionCase { "truncated_after_comma", "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0," },
        RejectionCase { "trailing_garbage", identity + "x" },
        RejectionCase { "text_not_a_curve", "hello" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Some entries sit just outside a limit: 0x1.fffffep-1 is the largest float below 1, and 0x1.ap+6
// is 1.625 * 64 = 104, past the tension limit of 100. Others fail after a valid first record, so a
// reader that stored records as it went would be caught.
TEST_P (RejectedStates, KeepThePreviousCurve)
{
    auto graph = previousCurve();
    const std::string before = graph.toStateString();
    const float valueBefore = graph.evaluate (0.3f);

    ::testing::internal::CaptureStderr(); // malformed numbers are reported; that is expected here
    const char* result = graph.fromStateString (GetParam().text.c_str());
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ (result, nullptr);
    EXPECT_EQ (graph.toStateString(), before);
    EXPECT_EQ (graph.getHorizontalWarpType(), 4);
    EXPECT_EQ (graph.getHorizontalWarpAmount(), 0.25f);
    EXPECT_TRUE (graph.isBipolarMode());
    EXPECT_EQ (graph.evaluate (0.3f), valueBefore);
}

TEST (GraphStateString, NullTextIsRejected)
{
    Graph graph;
    EXPECT_EQ (graph.fromStateString (nullptr), nullptr);
    EXPECT_EQ (graph.toStateString(), identity);
}
