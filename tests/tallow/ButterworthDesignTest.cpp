/*
 * Checks low-pass designs against theory instead of stored numbers. One helper multiplies the
 * transfer functions of a design's second-order sections at a point on the unit circle; the other
 * gives the magnitude expected there. The first test compares the two across the spectrum, the
 * second looks at each section's poles and DC gain.
 */
#include <gtest/gtest.h>
#include <tallow/Utils/src/ButterworthDesign.hpp>

#include <cmath>
#include <complex>

using TallowDISTRHO::ButterworthLowpass;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::complex<double> response (const ButterworthLowpass& filter, double frequencyHz, double rateHz)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * frequencyHz / rateHz); // z^-1
    std::complex<double> h (1.0, 0.0);
    for (int k = 0; k < filter.getNumSections(); ++k)
    {
        const auto& c = filter.getSection (k);
        h *= (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
    }
    return h;
}

/** |H| of an order-n digital Butterworth low-pass made by the prewarped bilinear transform. */
double closedFormMagnitude (int order, double frequencyHz, double rateHz, double cutoffHz)
{
    // The tangents follow the frequency warping of the bilinear transform. At the cutoff the ratio
    // is 1, so the magnitude is the square root of 0.5 for any order.
    const double ratio = std::tan (pi * frequencyHz / rateHz) / std::tan (pi * cutoffHz / rateHz);
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 2.0 * order));
}
} // namespace

TEST (ButterworthDesign, MatchesTheClosedFormResponse)
{
    const struct
    {
        double rate, cutoff;
    } designs[] = { { 88200.0, 18050.0 }, { 192000.0, 20000.0 }, { 768000.0, 20000.0 }, { 16000.0, 3200.0 }, { 48000.0, 20000.0 } };

    for (const auto& d : designs)
    {
        ButterworthLowpass filter;
        filter.setup (8, d.rate, d.cutoff);
        ASSERT_EQ (filter.getNumSections(), 4);

        for (int i = 0; i < 500; ++i)
        {
            // 0.4999 keeps f below half the rate, where the tangent in the closed form blows up.
            const double f = d.rate * 0.4999 * i / 500.0;
            const double expected = closedFormMagnitude (8, f, d.rate, d.cutoff);
            const double actual = std::abs (response (filter, f, d.rate));
            EXPECT_NEAR (actual, expected, 1.0e-9 + 1.0e-6 * expected) << d.rate << " Hz rate, " << f << " Hz";
        }

        EXPECT_NEAR (std::abs (response (filter, d.cutoff, d.rate)), std::sqrt (0.5), 1.0e-9);
    }
}

TEST (ButterworthDesign, SectionsAreStableWithUnityDcGain)
{
    ButterworthLowpass filter;
    filter.setup (8, 768000.0, 18050.0); // the narrowest design the oversampler asks for
    for (int k = 0; k < filter.getNumSections(); ++k)
    {
        const auto& c = filter.getSection (k);
        // Poles of z^2 + a1 z + a2 are inside the unit circle iff |a2| < 1 and |a1| < 1 + a2.
        EXPECT_LT (std::fabs (c.a2), 1.0);
        EXPECT_LT (std::fabs (c.a1), 1.0 + c.a2);
        // At DC z^-1 is 1, so a section's gain is the sum of its b coefficients over 1 + a1 + a2.
        EXPECT_NEAR ((c.b0 + c.b1 + c.b2) / (1.0 + c.a1 + c.a2), 1.0, 1.0e-9);
    }
}
