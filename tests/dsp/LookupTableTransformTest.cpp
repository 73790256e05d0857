/*
 * Fills a table from a function over a range and checks what it returns between, at and beyond its
 * points. Values in between are interpolated linearly, and inputs outside the range take the end
 * values. A table has to be initialised before it is evaluated, one sample at a time or as a
 * block, and both ways must agree exactly.
 */
#include <thrum/dsp/LookupTableTransform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Table = ferrox::LookupTableTransform<float>;

TEST (LookupTableTransform, IdentityTableReproducesAndClampsItsInput)
{
    Table table;
    EXPECT_FALSE (table.hasBeenInitialised());
    table.initialise ([] (float x) { return x; }, -1.0f, 1.0f, 2048);
    EXPECT_TRUE (table.hasBeenInitialised());

    for (int i = 0; i <= 1000; ++i)
    {
        const auto x = -1.0f + 2.0f * (float) i / 1000.0f;
        EXPECT_NEAR (table.processSample (x), x, 2.0e-6f) << x;
    }

    for (auto below : { -1.0001f, -2.0f, -1.0e9f })
        EXPECT_EQ (table.processSample (below), -1.0f);
    for (auto above : { 1.0001f, 3.0f, 1.0e9f })
        EXPECT_EQ (table.processSample (above), 1.0f);
}

TEST (LookupTableTransform, InterpolatesWithinTheLinearError)
{
    struct Case
    {
        float lo, hi;
        size_t points;
    };
    // The last case is coarse on purpose of the bound: 17 points over a width of 8 are 0.5 apart.
    const Case cases[] = { { -1.0f, 1.0f, 2048 }, { 0.0f, 1.0f, 1024 }, { -1.01f, 1.01f, 2048 }, { -3.0f, 5.0f, 17 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "[" << c.lo << ", " << c.hi << "] " << c.points);
        Table table;
        table.initialise ([] (float x) { return std::sin (x); }, c.lo, c.hi, c.points);

        // Linear interpolation of sin errs by at most h^2 / 8 between points.
        const auto h = (double) (c.hi - c.lo) / (double) (c.points - 1);
        // For that 0.5 spacing the bound is 0.25 / 8 = 0.031. With 2048 points over a width of 2
        // it is about 1.2e-7, so there the added 1e-6 for float rounding dominates.
        const auto bound = h * h / 8.0 + 1.0e-6;

        for (int i = 0; i <= 4000; ++i)
        {
            const auto x = c.lo + (c.hi - c.lo) * (float) i / 4000.0f;
            ASSERT_NEAR (table.processSample (x), std::sin (x), bound) << x;
        }

        // At the top of the range the guard copy gives the last point.
        EXPECT_FLOAT_EQ (table.processSample (c.hi), std::sin (c.hi));
    }
}

TEST (LookupTableTransform, BlockEvaluationMatchesPerSample)
{
    Table table;
    table.initialise ([] (float x) { return std::tanh (3.0f * x); }, -1.01f, 1.01f, 2048);

    std::vector<float> input (37);
    // The inputs run from -1.5 to 1.5, past both ends of the table, so the block path has to clamp
    // too. The count of 37 is not a multiple of four.
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = -1.5f + 3.0f * (float) n / 36.0f;

    std::vector<float> output (input.size());
    table.process (input.data(), output.data(), (int) input.size());
    for (size_t n = 0; n < input.size(); ++n)
        EXPECT_EQ (output[n], table.processSample (input[n])) << input[n];

    // Source and destination may be the same buffer.
    auto inPlace = input;
    table.process (inPlace.data(), inPlace.data(), (int) inPlace.size());
    EXPECT_EQ (inPlace, output);
}
} // namespace
