#include "ActivationsAvxUnit.h"
#include "ReferenceNetworks.h"

#include <gtest/gtest.h>
#include <thrum/neural/Activations.h>

#include <cmath>
#include <cstring>
#include <juce_core/juce_core.h>
#include <limits>
#include <vector>

using namespace ferrox::neural;
using B = xsimd::batch<float, xsimd::sse2>;

namespace
{
float sigmoidOf (float z) { return sigmoidApprox (B (z)).get (0); }
float tanhOf (float z) { return tanhApprox (B (z)).get (0); }
} // namespace

TEST (FastActivations, AreExactAtZero)
{
    EXPECT_EQ (sigmoidOf (0.0f), 0.5f);
    EXPECT_EQ (tanhOf (0.0f), 0.0f);
}

TEST (FastActivations, StayWithinTheirErrorBounds)
{
    double worstSigmoid = 0.0;
    for (float z = -88.0f; z <= 88.0f; z += 0.0137f)
        worstSigmoid = std::max (worstSigmoid, std::abs ((double) sigmoidOf (z) - 1.0 / (1.0 + std::exp (-(double) z))));
    EXPECT_LT (worstSigmoid, 1.1e-7);

    double worstTanh = 0.0;
    for (float z = -20.0f; z <= 20.0f; z += 0.00731f)
        worstTanh = std::max (worstTanh, std::abs ((double) tanhOf (z) - std::tanh ((double) z)));
    EXPECT_LT (worstTanh, 1.4e-5);

    EXPECT_EQ (sigmoidOf (16.7f), 1.0f);
    EXPECT_EQ (sigmoidOf (50.0f), 1.0f);
}

// Pre-activations far outside the trained range must not break the state.
TEST (FastActivations, StayFiniteAndInRangeForAnyInput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float inputs[] = { -inf, -3.0e38f, -1.0e30f, -1.0e10f, -3000.0f, -1900.0f, -1856.0f, -1000.0f, -200.0f,
                             -100.0f, -89.5f, -88.9f, -88.73f, 88.73f, 88.9f, 89.5f, 100.0f, 200.0f, 1000.0f,
                             1856.0f, 1900.0f, 3000.0f, 1.0e10f, 1.0e30f, 3.0e38f, inf };

    for (const auto z : inputs)
    {
        const auto s = sigmoidOf (z);
        EXPECT_TRUE (std::isfinite (s) && s >= 0.0f && s <= 1.0f) << "sigmoid (" << z << ") = " << s;
        EXPECT_NEAR (s, z > 0.0f ? 1.0f : 0.0f, 1.0e-30f) << z;

        const auto t = tanhOf (z);
        EXPECT_TRUE (std::isfinite (t) && t >= -1.0f && t <= 1.0f) << "tanh (" << z << ") = " << t;
        EXPECT_NEAR (t, z > 0.0f ? 1.0f : -1.0f, 1.0e-6f) << z;
    }

    // The whole range in between stays inside too, including the Newton step's overshoot.
    for (float z = 0.5f; z < 2000.0f; z *= 1.0003f)
    {
        ASSERT_LE (tanhOf (z), 1.0f) << z;
        ASSERT_GE (tanhOf (-z), -1.0f) << z;
        ASSERT_GE (sigmoidOf (-z * 0.1f), 0.0f) << z;
    }

    EXPECT_TRUE (std::isnan (sigmoidOf (std::nanf (""))));
    EXPECT_TRUE (std::isnan (tanhOf (std::nanf (""))));
}

TEST (FastActivations, MatchTheDoublePrecisionDefinitions)
{
    for (float z = -30.0f; z <= 30.0f; z += 0.0173f)
    {
        ASSERT_NEAR (sigmoidOf (z), ferrox::neural::test::referenceSigmoid (z), 1.0e-7) << z;
        // The processor's reciprocal-square-root estimate differs between
        // processor models (only its bound, 1.5 * 2^-12, is specified): after
        // the Newton step that leaves up to 1.5 * e^2 = 2e-7, plus rounding.
        ASSERT_NEAR (tanhOf (z), ferrox::neural::test::referenceTanh (z), 4.0e-7) << z;
    }
}

// The two builds must agree bit for bit, or the networks' states would drift
// apart: the eight-lane sigmoid builds its power of two in another way.
TEST (FastActivations, AvxBuildGivesTheSameBitsAsSseBuild)
{
    if (! juce::SystemStats::hasAVX())
        GTEST_SKIP() << "this processor has no AVX";

    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> inputs = { 0.0f, -0.0f, inf, -inf, std::nanf (""), 3.0e38f, -3.0e38f, 1900.0f, -1900.0f,
                                  88.03f, -88.03f, 88.73f, -88.73f, 89.5f, -89.5f, 1.0e-30f, -1.0e-30f };
    // Whole multiples of ln 2 put v = -z log2 e on or next to whole numbers,
    // where n steps down by one for negative v.
    for (int k = -130; k <= 130; ++k)
        for (const auto nudge : { -1, 0, 1 })
            inputs.push_back (std::nextafter ((float) k * 0.6931472f, nudge < 0 ? -inf : (nudge > 0 ? inf : (float) k * 0.6931472f)));
    for (float z = -100.0f; z <= 100.0f; z += 1.0f / 64.0f)
        inputs.push_back (z);
    while (inputs.size() % 8 != 0)
        inputs.push_back (0.25f);

    std::vector<float> avxSigmoids (inputs.size()), avxTanhs (inputs.size());
    ferrox::neural::test::evaluateAvxActivations (inputs.data(), avxSigmoids.data(), avxTanhs.data(), (int) inputs.size());

    const auto sameBits = [] (float a, float b) { return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0; };
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        ASSERT_TRUE (sameBits (sigmoidOf (inputs[i]), avxSigmoids[i])) << "sigmoid (" << inputs[i] << "): " << sigmoidOf (inputs[i]) << " vs " << avxSigmoids[i];
        ASSERT_TRUE (sameBits (tanhOf (inputs[i]), avxTanhs[i])) << "tanh (" << inputs[i] << "): " << tanhOf (inputs[i]) << " vs " << avxTanhs[i];
    }
}

namespace
{
bool sameFloat (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    std::uint32_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, sizeof (a));
    std::memcpy (&bitsB, &b, sizeof (b));
    return bitsA == bitsB;
}

float fromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/**
    Compares f and reference lane by lane on vectors drawn from the whole
    float range (every sign, exponent, denormals, infinities and NaNs): the
    four lanes of a vector lie far apart, so that vectors mix small and large
    arguments as a network's gates do. Returns the number of differing lanes.
*/
template <typename F, typename Reference>
int countDifferences (F f, Reference reference, const std::vector<float>& extraValues)
{
    int differences = 0;
    const auto compare = [&] (const B& x)
    {
        const auto got = f (x);
        const auto expected = reference (x);
        for (std::size_t l = 0; l < B::size; ++l)
            if (! sameFloat (got.get (l), expected.get (l)) && ++differences <= 5)
                ADD_FAILURE() << "argument " << x.get (l) << ": " << got.get (l) << " instead of " << expected.get (l);
    };

    for (std::uint64_t i = 0; i < (1ull << 32); i += 1021)
    {
        alignas (16) float lanes[4];
        for (int l = 0; l < 4; ++l)
            lanes[l] = fromBits ((std::uint32_t) (i + std::uint64_t { 0x40000000 } * (std::uint64_t) l));
        compare (B::load_aligned (lanes));
    }

    for (auto v : extraValues)
        for (auto w : extraValues)
        {
            alignas (16) const float lanes[4] { v, w, -v, std::nextafter (w, 0.0f) };
            compare (B::load_aligned (lanes));
        }
    return differences;
}
} // namespace

// The exact gate functions are rewritten for speed; they must keep the
// library's results bit for bit, so that models sound exactly as before.
TEST (ExactActivations, GiveTheSimdLibraryResultsBitForBit)
{
    const auto infinity = std::numeric_limits<float>::infinity();
    const std::vector<float> edges { 0.0f, -0.0f, 1.0e-40f, 0.625f, std::nextafter (0.625f, 0.0f), 0.3f, 1.0f, 9.0f,
                                     44.0f, 88.3762626647949f, std::nextafter (88.3762626647949f, 0.0f), -88.3762626647949f,
                                     -87.3f, 89.0f, -104.0f, 1.0e10f, 3.0e38f, infinity, -infinity,
                                     std::numeric_limits<float>::quiet_NaN() };

    EXPECT_EQ (countDifferences ([] (B x) { return exactExp (x); }, [] (B x) { return xsimd::exp (x); }, edges), 0);
    EXPECT_EQ (countDifferences ([] (B x) { return exactTanh (x); }, [] (B x) { return xsimd::tanh (x); }, edges), 0);
    EXPECT_EQ (countDifferences ([] (B x) { return ExactActivations::sigmoid (x); },
                                 [] (B x) { return B (1.0f) / (xsimd::exp (-x) + B (1.0f)); },
                                 edges),
               0);
}
