/*
 * Checks innerProduct and findAbsoluteMaximum over lengths up to 41 and over ranges starting at
 * each float offset from a 16-byte boundary. OffsetArray supplies those ranges; the sweeping tests
 * refill the first n elements before each call. Inputs are chosen so that the expected float is
 * exact, which is why comparisons use no tolerance. Fixed cases pin down zero and negative lengths
 * and the order in which lane sums are added.
 */
#include <thrum/dsp/VectorOps.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using ferrox::VectorOps::findAbsoluteMaximum;
using ferrox::VectorOps::innerProduct;

// 16-byte aligned storage with room to start a range at any of the four float offsets.
struct OffsetArray
{
    // The 8 spare floats cover up to 3 skipped to reach alignment plus an offset of up to 3: at n
    // = 41, at most 47 of 49 are used.
    explicit OffsetArray (int n) : storage ((size_t) n + 8) {}

    float* at (int offset)
    {
        auto* base = storage.data();
        while (reinterpret_cast<std::uintptr_t> (base) % 16 != 0)
            ++base;
        return base + offset;
    }

    std::vector<float> storage;
};

constexpr int maxLength = 41;

TEST (VectorOps, InnerProductMatchesPlainSumForEveryLengthAndAlignment)
{
    // Small integers keep every partial sum exact, so any summation order must
    // give the same result and a missed or doubled element shows as a mismatch.
    OffsetArray aData (maxLength), bData (maxLength);

    for (int n = 0; n <= maxLength; ++n)
    {
        for (int offsetA = 0; offsetA < 4; ++offsetA)
        {
            for (int offsetB = 0; offsetB < 4; ++offsetB)
            {
                auto* a = aData.at (offsetA);
                auto* b = bData.at (offsetB);
                float expected = 0.0f;
                for (int i = 0; i < n; ++i)
                {
                    // Products stay within 15 in magnitude, so 41 of them sum to at most 615,
                    // which float holds exactly.
                    a[i] = (float) (i % 7 - 3);
                    b[i] = (float) (i % 5 + 1);
                    expected += a[i] * b[i];
                }

                EXPECT_EQ (innerProduct (a, b, n), expected) << "n " << n << " offsets " << offsetA << ", " << offsetB;
            }
        }
    }
}

TEST (VectorOps, InnerProductReadsEveryElementOnce)
{
    OffsetArray aData (maxLength), bData (maxLength);

    for (int n = 1; n <= maxLength; ++n)
    {
        for (int offset = 0; offset < 4; ++offset)
        {
            auto* a = aData.at (offset);
            // The mirrored offset keeps the two ranges at different alignments: 0 with 3, 1 with
            // 2.
            auto* b = bData.at (3 - offset);
            for (int k = 0; k < n; ++k)
            {
                std::fill (a, a + n, 0.0f);
                std::fill (b, b + n, 1.0f);
                // The only nonzero product is 3 * 1, so skipping index k gives 0 and counting it
                // twice gives 6.
                a[k] = 3.0f;
                EXPECT_EQ (innerProduct (a, b, n), 3.0f) << "n " << n << " index " << k << " offset " << offset;
            }
        }
    }
}

TEST (VectorOps, InnerProductEdgeValues)
{
    const std::vector<float> ones (8, 1.0f);
    EXPECT_EQ (innerProduct (ones.data(), ones.data(), 7), 7.0f);
    EXPECT_EQ (innerProduct (ones.data(), ones.data(), 8), 8.0f);
    EXPECT_EQ (innerProduct (ones.data(), ones.data(), 0), 0.0f);
    EXPECT_EQ (innerProduct (ones.data(), ones.data(), -3), 0.0f);
}

TEST (VectorOps, InnerProductCombinesLanesPairwise)
{
    // Lane sums 1e8, 1, -1e8, 1: (lane1 + lane3) + (lane0 + lane2) = 2, while a
    // left-to-right sum of the lanes loses the small terms against 1e8.
    alignas (16) const float a[8] = { 1.0e8f, 1.0f, -1.0e8f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // Ones make the products equal to a. Added left to right, 1e8 + 1 rounds to 1e8, subtracting
    // 1e8 leaves 0, and the last 1 gives 1 instead of 2.
    alignas (16) const float b[8] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    EXPECT_EQ (innerProduct (a, b, 8), 2.0f);
}

TEST (VectorOps, AbsoluteMaximumFindsThePeakAtEveryPosition)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    OffsetArray data (maxLength);

    for (int n = 1; n <= maxLength; ++n)
    {
        for (int offset = 0; offset < 4; ++offset)
        {
            auto* x = data.at (offset);
            for (int k = 0; k < n; ++k)
            {
                for (int i = 0; i < n; ++i)
                    x[i] = dist (rng);
                // The noise stays within 1, so this is the sole peak; its negative sign at even k
                // exposes a maximum taken without the absolute value.
                const auto peak = (k % 2 == 0) ? -2.5f : 2.5f;
                x[k] = peak;
                EXPECT_EQ (findAbsoluteMaximum (x, n), 2.5f) << "n " << n << " index " << k << " offset " << offset;
            }
        }
    }
}

TEST (VectorOps, AbsoluteMaximumEdgeValues)
{
    const float values[] = { 0.1f, -0.7f, 0.3f };
    EXPECT_EQ (findAbsoluteMaximum (values, 3), 0.7f);

    const std::vector<float> zeros (20, 0.0f);
    EXPECT_EQ (findAbsoluteMaximum (zeros.data(), 20), 0.0f);
    // An empty or negative length yields 0 even though the array holds nonzero values.
    EXPECT_EQ (findAbsoluteMaximum (values, 0), 0.0f);
    EXPECT_EQ (findAbsoluteMaximum (values, -1), 0.0f);

    // Elements past n must not count.
    const float longer[] = { 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 9.0f, 9.0f };
    EXPECT_EQ (findAbsoluteMaximum (longer, 8), 0.3f);
}
} // namespace
