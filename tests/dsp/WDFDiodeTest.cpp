#include <gtest/gtest.h>
#include <limits>
#include <thrum/dsp/WDF.h>

#include "WDFTestSupport.h"

using namespace ferrox::wdft;
namespace Omega = ferrox::Omega;

namespace
{
/** Arguments across the three ranges of the approximation and far beyond them. */
std::vector<double> omegaArguments()
{
    std::vector<double> xs;
    for (double x = -40.0; x < 20.0; x += 0.01)
        xs.push_back (x);
    for (double x = 20.0; x < 2.0e7; x *= 1.1)
        xs.push_back (x);
    return xs;
}

/** Diode voltage of v = Vs - R i with i = Is (exp (v / Vt) - 1) (minus the reversed diode for a pair). */
double exactDiodeVoltage (double vs, double r, double is, double vt, bool pair)
{
    const auto residual = [=] (double v) {
        const auto forward = is * (std::exp (v / vt) - 1.0);
        const auto reverse = pair ? is * (std::exp (-v / vt) - 1.0) : 0.0;
        return (vs - v) / r - (forward - reverse);
    };
    return wdf_test::bisect (residual, -std::abs (vs) - 1.0, std::abs (vs) + 1.0);
}

/**
    The diode voltage inherits the omega error: b moves by 2 Vt times it, so v
    by Vt times an omega error of at most 0.05; large source voltages add the
    rounding of a - b.
*/
double diodeTolerance (double vs, double nDiodes)
{
    return 0.05 * 0.02585 * nDiodes + 1.0e-5 * std::abs (vs);
}

/** A diode root over a resistive voltage source: the classic clipper without its capacitor. */
template <typename T, template <typename, typename, int, typename> class DiodeType>
struct DiodeCircuit
{
    ResistiveVoltageSourceT<T> source;
    DiodeType<T, ResistiveVoltageSourceT<T>, 1, Omega::Omega> diode;

    DiodeCircuit (T r, T is, T nDiodes) : source (r), diode (source, is, (T) 0.02585, nDiodes) {}

    T process (T vs)
    {
        source.setVoltage (vs);
        wdf_test::runRoot (diode, source);
        return voltage (diode);
    }
};

template <typename T>
class WDFDiodeTyped : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (WDFDiodeTyped, SampleTypes);
} // namespace

//==============================================================================
TYPED_TEST (WDFDiodeTyped, WrightOmegaMatchesTheDoubleReference)
{
    using T = TypeParam;

    // The approximation is a cubic (or x - ln x) refined by one step; its error is
    // largest where the cubic is poorest and shrinks to the exponential's error
    // (far left) and to rounding (far right).
    struct Band
    {
        double from, to, relativeError;
    };
    const Band bands[] = {
        { -80.0, -10.0, 1.0e-3 },
        { -10.0, -2.0, 4.0e-2 },
        { -2.0, 2.0, 7.0e-3 },
        { 2.0, 20.0, 1.0e-2 },
        { 20.0, 1.0e3, 1.0e-3 },
        { 1.0e3, 2.0e7, 1.0e-6 },
    };

    for (const auto& band : bands)
    {
        double worst = 0.0;
        for (int i = 0; i <= 4000; ++i)
        {
            const auto x = band.from + (band.to - band.from) * i / 4000.0;
            const auto reference = wdf_test::wrightOmega (x);
            const auto approx = (double) Omega::omega4 ((T) x);
            ASSERT_TRUE (std::isfinite (approx)) << x;
            worst = std::max (worst, std::abs (approx - reference) / reference);
        }
        EXPECT_LT (worst, band.relativeError) << "[" << band.from << ", " << band.to << ")";
    }

    // Below the exponent clamp the result is 0, which is as close as the type gets to e^x.
    for (const double x : { -100.0, -1.0e3, -1.0e6 })
        EXPECT_LT ((double) Omega::omega4 ((T) x), 1.0e-37) << x;
}

TYPED_TEST (WDFDiodeTyped, VectorLanesAgreeWithTheScalarApproximations)
{
    using T = TypeParam;
    for (const auto x : omegaArguments())
    {
        const auto pair = Omega::makePair ((T) x, (T) -x);
        const auto omegas = Omega::omega4 (pair);
        const auto exps = Omega::expApprox (pair);
        EXPECT_EQ (omegas.get (0), Omega::omega4 ((T) x)) << x;
        EXPECT_EQ (omegas.get (1), Omega::omega4 ((T) -x)) << x;
        EXPECT_EQ (exps.get (0), Omega::expApprox ((T) x)) << x;
        EXPECT_EQ (exps.get (1), Omega::expApprox ((T) -x)) << x;
    }
}

TYPED_TEST (WDFDiodeTyped, PowerOfTwoIsAccurateAndClampedAtBothEnds)
{
    using T = TypeParam;

    // The cubic in the fraction is exact at whole numbers and at most 6.2e-4 low in between.
    for (double t = -120.0; t < 120.0; t += 0.037)
        ASSERT_NEAR ((double) Omega::pow2Approx ((T) t) / std::exp2 (t), 1.0, 7.0e-4) << t;

    for (double y = -80.0; y < 80.0; y += 0.011)
        ASSERT_NEAR ((double) Omega::expApprox ((T) y) / std::exp (y), 1.0, 7.0e-4) << y;

    // The exponent field never overflows into infinity or the sign bit.
    const auto largest = std::is_same_v<T, float> ? std::exp2 (127.0) : std::exp2 (1023.0);
    for (const double t : { 127.0, 127.5, 128.0, 129.0, 200.0, 1023.0, 1024.0, 1.0e6, 1.0e30 })
    {
        const auto p = Omega::pow2Approx ((T) t);
        EXPECT_TRUE (std::isfinite (p)) << t;
        EXPECT_GT (p, (T) 0) << t;
        EXPECT_LE ((double) p, largest) << t;
    }
    EXPECT_EQ ((double) Omega::pow2Approx ((T) 1.0e6), largest);
    for (const double t : { -126.0, -200.0, -1.0e6, -1.0e30 })
    {
        const auto p = (double) Omega::pow2Approx ((T) t);
        EXPECT_GE (p, 0.0) << t;
        EXPECT_LE (p, std::exp2 (-126.0)) << t;
    }
}

TYPED_TEST (WDFDiodeTyped, DiodeMatchesTheExactSolution)
{
    using T = TypeParam;
    for (const double r : { 100.0, 4700.0 })
    {
        for (const double nDiodes : { 1.0, 2.0 })
        {
            DiodeCircuit<T, DiodeT> circuit ((T) r, (T) 2.52e-9, (T) nDiodes);
            for (const double vs : { -100.0, -5.0, -1.0, -0.3, 0.0, 0.2, 0.4, 0.6, 1.0, 5.0, 100.0 })
            {
                const auto expected = exactDiodeVoltage (vs, r, 2.52e-9, 0.02585 * nDiodes, false);
                EXPECT_NEAR ((double) circuit.process ((T) vs), expected, diodeTolerance (vs, nDiodes))
                    << "R " << r << ", n " << nDiodes << ", Vs " << vs;
            }
        }
    }
}

TYPED_TEST (WDFDiodeTyped, DiodePairIsOddAndMatchesTheExactSolution)
{
    using T = TypeParam;
    DiodeCircuit<T, DiodePairT> circuit ((T) 4700, (T) 2.52e-9, (T) 1);

    for (const double vs : { -100.0, -5.0, -1.0, -0.3, 0.0, 0.2, 0.4, 0.6, 1.0, 5.0, 100.0 })
    {
        const auto expected = exactDiodeVoltage (vs, 4700.0, 2.52e-9, 0.02585, true);
        EXPECT_NEAR ((double) circuit.process ((T) vs), expected, diodeTolerance (vs, 1.0)) << vs;
    }

    // A change of the resistance below reaches the cached terms of the root.
    circuit.source.setResistance ((T) 100);
    EXPECT_NEAR ((double) circuit.process ((T) 2), exactDiodeVoltage (2.0, 100.0, 2.52e-9, 0.02585, true), diodeTolerance (2.0, 1.0));

    // Exactly odd: a and -a reflect b and -b; a = 0 reflects 0.
    for (double a = 1.0e-6; a < 1.0e7; a *= 1.37)
    {
        circuit.diode.incident ((T) a);
        const auto positive = circuit.diode.reflected();
        circuit.diode.incident ((T) -a);
        const auto negative = circuit.diode.reflected();
        ASSERT_EQ (positive, -negative) << a;
    }
    circuit.diode.incident ((T) 0);
    EXPECT_EQ (circuit.diode.reflected(), (T) 0);
}

TYPED_TEST (WDFDiodeTyped, PowerOfTwoSplitsTheExponentAsFloorAndCeilingMinusOne)
{
    using T = TypeParam;

    // The split the power of two is defined by, in plain arithmetic: n = floor (t) for t >= 0,
    // ceil (t) - 1 below 0 (so a negative whole number keeps f = 1), after the clamp.
    const auto reference = [] (T t) {
        const auto maxExponent = std::is_same_v<T, float> ? (T) 127 : (T) 1023;
        t = std::min (std::max (t, (T) -126), maxExponent);
        const auto n = t < (T) 0 ? std::ceil (t) - (T) 1 : std::floor (t);
        const auto f = t - n;
        const auto polynomial = f * f * (f * (T) 0.07944154167983575 + (T) 0.2274112777602189) + (f * (T) 0.6931471805599453 + (T) 1);
        // Float's n = -127 leaves the exponent field 0: the power of two is then 0.
        const auto zeroPower = std::is_same_v<T, float> && n < (T) -126;
        return polynomial * (zeroPower ? (T) 0 : std::ldexp ((T) 1, (int) n));
    };

    std::vector<T> ts;
    for (double t = -130.0; t <= 130.0; t += 0.013)
        ts.push_back ((T) t);
    for (int whole = -130; whole <= 130; ++whole)
        for (const T t : { (T) whole, std::nextafter ((T) whole, (T) -1.0e9), std::nextafter ((T) whole, (T) 1.0e9) })
            ts.push_back (t);
    for (const T t : { (T) 0, (T) -0.0, std::numeric_limits<T>::denorm_min(), -std::numeric_limits<T>::denorm_min(), (T) 1.0e30, (T) -1.0e30 })
        ts.push_back (t);

    for (const auto t : ts)
    {
        const auto expected = reference (t);
        ASSERT_EQ (Omega::pow2Approx (t), expected) << t;
        const auto lanes = Omega::pow2Approx (Omega::makePair (t, -t));
        ASSERT_EQ (lanes.get (0), expected) << t;
        ASSERT_EQ (lanes.get (1), reference (-t)) << t;
    }
}

TEST (WDFDiode, TwoPairsSolvedTogetherReflectWhatEachReflectsAlone)
{
    // Two channels with different diodes and port resistances, so a swapped lane shows.
    DiodeCircuit<float, DiodePairT> left (4700.0f, 2.52e-9f, 1.0f), right (100.0f, 2.0e-10f, 2.5f);
    DiodeCircuit<float, DiodePairT> leftAlone (4700.0f, 2.52e-9f, 1.0f), rightAlone (100.0f, 2.0e-10f, 2.5f);

    const std::vector<float> waves { 0.0f, -0.0f, 1.0e-7f, -3.0e-4f, 0.05f, -0.4f, 0.7f, -2.0f, 9.0f, -150.0f, 4.0e4f };
    for (const auto a : waves)
    {
        for (const auto b : waves)
        {
            left.diode.incident (a);
            right.diode.incident (b);
            DiodePairT<float, ResistiveVoltageSourceT<float>, 1, Omega::Omega>::reflectedTogether (left.diode, right.diode);

            leftAlone.diode.incident (a);
            rightAlone.diode.incident (b);
            ASSERT_EQ (left.diode.wdf.b, leftAlone.diode.reflected()) << a << ", " << b;
            ASSERT_EQ (right.diode.wdf.b, rightAlone.diode.reflected()) << a << ", " << b;
        }
    }
}
