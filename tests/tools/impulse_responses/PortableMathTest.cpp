/*
 * Compares the project's own elementary functions with the standard library's over the ranges the
 * designs use, then pins exact results and the limits of the range. The comparison is driven by a
 * table: each row pairs a portable function with its reference, an interval and an allowed error,
 * and one loop sweeps them all. A new function needs only a row, plus a wrapper for its reference.
 */
#include <gtest/gtest.h>

#include "PortableMath.h"

#include <cmath>
#include <limits>
#include <string>

namespace irdesign = ferrox::irdesign;

namespace
{
// The allowed error at a point is ulps times the spacing of doubles at the expected value, plus
// absoluteTolerance. The second part matters near the zeros of sine and cosine, where that spacing
// shrinks towards nothing.
struct Function
{
    const char* name;
    double (*portable) (double);
    double (*library) (double);
    double from, to;
    bool logarithmicSpacing;
    double ulps;              // units in the last place allowed
    double absoluteTolerance; // on top, for results near zero
};

// The standard functions are overloaded for several types; these wrappers give each one a single
// double signature that the table can point to.
double libraryExp (double x) { return std::exp (x); }
double libraryLog (double x) { return std::log (x); }
double librarySin (double x) { return std::sin (x); }
double libraryCos (double x) { return std::cos (x); }
double libraryLog10 (double x) { return std::log10 (x); }
double libraryDecibels (double db) { return std::pow (10.0, db / 20.0); }

// The ranges the designs reach: phases of a few thousand radians, levels of
// +-150 dB, magnitudes from 1e-10 to 1e10.
const Function functions[] = {
    { "exp", irdesign::exp, libraryExp, -700.0, 700.0, false, 4.0, 0.0 },
    { "log", irdesign::log, libraryLog, 1.0e-300, 1.0e300, true, 4.0, 0.0 },
    { "log near 1", irdesign::log, libraryLog, 0.5, 2.0, false, 4.0, 0.0 },
    { "sin", irdesign::sin, librarySin, -5000.0, 5000.0, false, 4.0, 1.0e-15 },
    { "cos", irdesign::cos, libraryCos, -5000.0, 5000.0, false, 4.0, 1.0e-15 },
    { "sin near 0", irdesign::sin, librarySin, -1.0e-3, 1.0e-3, false, 4.0, 0.0 },
    { "log10", irdesign::log10, libraryLog10, 1.0e-10, 1.0e10, true, 4.0, 0.0 },
    // The rounding of the exponent, dB times ln 10 / 20, grows with the level.
    { "decibelsToGain", irdesign::decibelsToGain, libraryDecibels, -150.0, 150.0, false, 64.0, 0.0 },
};
} // namespace

TEST (PortableMath, AgreesWithTheLibraryToTheLastFewBits)
{
    constexpr int steps = 100000;
    for (const auto& f : functions)
    {
        double worst = 0.0, worstAt = 0.0;
        for (int i = 0; i <= steps; ++i)
        {
            const auto t = (double) i / steps;
            // Odd step counts keep the arguments off the exact multiples of pi / 2.
            const auto x = f.logarithmicSpacing ? f.from * std::pow (f.to / f.from, t) : f.from + (f.to - f.from) * t * 0.9999937;
            const auto expected = f.library (x);
            // The gap from the expected magnitude to the next larger double. At 1.0 it is 2.2e-16,
            // so a row with 4 ulps allows an error of about 8.9e-16 there.
            const auto ulp = std::nextafter (std::abs (expected), std::numeric_limits<double>::infinity()) - std::abs (expected);
            // Scaled so that 1.0 means the allowance is just used up, whichever row is being
            // tested.
            const auto error = std::abs (f.portable (x) - expected) / (f.ulps * ulp + f.absoluteTolerance);
            if (error > worst)
            {
                // Only the worst point is kept, so a bad function gives one message with its
                // argument instead of up to 100001 failures.
                worst = error;
                worstAt = x;
            }
        }
        EXPECT_LE (worst, 1.0) << f.name << " at " << worstAt;
    }
}

TEST (PortableMath, ExactValuesAndTheEdgesOfTheRange)
{
    EXPECT_EQ (irdesign::exp (0.0), 1.0);
    EXPECT_EQ (irdesign::log (1.0), 0.0);
    EXPECT_EQ (irdesign::sin (0.0), 0.0);
    EXPECT_EQ (irdesign::cos (0.0), 1.0);
    // e^-800 is about 1e-347, below the smallest subnormal double, and e^800 about 1e347, above
    // the largest finite one: the results must be 0 and infinity.
    EXPECT_EQ (irdesign::exp (-800.0), 0.0);
    EXPECT_EQ (irdesign::exp (800.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (irdesign::log (0.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (irdesign::log (-1.0)));
    EXPECT_EQ (irdesign::log (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_NEAR (irdesign::decibelsToGain (-6.0205999132796239), 0.5, 1.0e-15);
    EXPECT_NEAR (irdesign::sin (irdesign::pi / 6.0), 0.5, 1.0e-16);
    // The doubles next to -1 are 1.1e-16 and 2.2e-16 away, so this tolerance accepts nothing but
    // exactly -1.
    EXPECT_NEAR (irdesign::cos (-irdesign::pi), -1.0, 1.0e-16);
}
