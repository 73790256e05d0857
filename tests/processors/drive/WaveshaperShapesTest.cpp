/*
 * Checks the SIMD curves in shapeFunctions against a scalar model in double precision. The model
 * is made of small parts (interpolated tables, a noise generator, piecewise linear folders, a DC
 * blocker, an antiderivative quotient) which reference() combines by shape index, while run()
 * drives the code under test four lanes at a time. Both sides carry history from sample to sample,
 * so they agree only when fed the same inputs in the same order from a zeroed state. After the
 * sweep over all shapes, separate tests pin down held inputs, the decay of the DC blockers and
 * non-finite input.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/WaveshaperShapes.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace
{
using ferrox::drive::numShapes;
using ferrox::drive::ShapeBatch;
using ferrox::drive::shapeFunctions;
using ferrox::drive::ShapeState;

//==============================================================================
// A scalar double-precision model of the curves, written from their formulas.

struct ReferenceState
{
    // Zero at the start; the meaning depends on the shape. A pair holds either the previous input
    // and its antiderivative, or the DC blocker's last input and output. Shape 12 needs both: the
    // quotient in r[0] and r[1], the blocker in r[2] and r[3].
    double r[4] {};
};

using ReferenceTable = std::vector<double>;

/** Entry i of an n-point table holds f(t), t = i / ((n - 1) / 2) - 1. */
ReferenceTable referenceTable (int size, const std::function<double (double)>& f)
{
    ReferenceTable table ((size_t) size);
    // Sizes are odd so that 0 falls on an entry: with 1025 points half is 512, entry 0 is t = -1,
    // entry 512 is t = 0 and entry 1024 is t = 1.
    const auto half = (double) ((size - 1) / 2);
    // The ascending order matters for the noise tables, where each entry takes the next draw of a
    // running generator.
    for (int i = 0; i < size; ++i)
        table[(size_t) i] = f ((double) i / half - 1.0);
    return table;
}

double referenceLookup (const ReferenceTable& table, double v)
{
    const auto half = (double) ((table.size() - 1) / 2);
    const auto p = half * v + half;
    // k stops at size - 2 so that entry k + 1 exists. For 1025 points, v = 0.2 gives p = 614.4, so
    // k = 614 and frac = 0.4; v = 1 gives p = 1024, k = 1023 and frac = 1, which is the last entry
    // itself.
    const auto k = std::floor (std::clamp (p, 0.0, (double) table.size() - 2.0));
    const auto frac = p - k;
    return (1.0 - frac) * table[(size_t) k] + frac * table[(size_t) k + 1];
}

/** s' = 48271 s mod (2^31 - 1) from 2112, mapped to [lo, hi). */
struct ReferenceNoise
{
    // 64 bits hold the product 48271 s without overflow. The state never becomes 0, because the
    // modulus is prime and the seed is not a multiple of it.
    std::uint64_t s = 2112;
    double operator() (double lo, double hi)
    {
        s = (48271 * s) % 2147483647;
        // The first state is 48271 x 2112 = 101948352, about 0.0475 of the range, so a first draw
        // from [-0.1, 0.1) is about -0.0905.
        return lo + (hi - lo) * ((double) s - 1.0) / 2147483648.0;
    }
};

// A piecewise linear curve through the points (x, y) together with its exact antiderivative. The x
// values must rise strictly, since each segment's slope divides by their distance.
struct ReferenceFolder
{
    std::vector<double> x, y, m, b;

    ReferenceFolder (std::vector<double> xs, std::vector<double> ys) : x (std::move (xs)), y (std::move (ys))
    {
        const auto n = x.size();
        m.resize (n);
        b.resize (n);
        // Makes the antiderivative 0 at the first point.
        b[0] = -x[0] * y[0];
        for (size_t i = 0; i + 1 < n; ++i)
        {
            const auto dx = x[i + 1] - x[i];
            m[i] = (y[i + 1] - y[i]) / dx;
            // Chosen so that the antiderivative has the same value from both sides of x[i + 1]. A
            // jump there would show up as a spike in the quotient (F(a) - F(previous)) / d
            // whenever the input crosses the point.
            b[i + 1] = y[i] * x[i + 1] + 0.5 * m[i] * dx * dx + b[i] - x[i + 1] * y[i + 1];
        }
    }

    std::pair<double, double> operator() (double a) const
    {
        // Segments are closed on the left and open on the right, so a point belongs to one
        // segment. Outside them, from the last point on or below the first, both the curve and the
        // antiderivative are 0: an input of 12 at drive 1 leaves the fold limit of 10.
        for (size_t i = 0; i + 1 < x.size(); ++i)
            if (x[i] <= a && a < x[i + 1])
                return { (a - x[i]) * m[i] + y[i], (a - x[i]) * (a - x[i]) * 0.5 * m[i] + y[i] * a + b[i] };
        return { 0.0, 0.0 };
    }
};

double clip1 (double v) { return std::clamp (v, -1.0, 1.0); }

double dcBlock (double v, double& ra, double& rb)
{
    // With zeroed registers the first output equals the first input; a constant input c then
    // decays as c 0.9999^n.
    const auto out = 0.9999 * rb + (v - ra);
    ra = v;
    rb = out;
    return out;
}

/**
    What single precision can resolve of the last antiderivative difference:
    the curve gets (F(a) - F(previous)) / d, and F is held in floats.
*/
double antiderivativeSlack = 0.0;

// Averages the curve over the step from the previous input to this one. Below a step of 1e-4 the
// quotient would be mostly rounding, or 0 / 0, so the curve's own value is used.
double antiderivative (double a, double fa, double Fa, double& r0, double& r1)
{
    const auto d = a - r0;
    const auto held = std::abs (d) < 1.0e-4;
    const auto out = held ? fa : (Fa - r1) / d;
    // An error in F is divided by d, so the allowance grows as the step shrinks. For shape 9 at
    // drive 1, going from 0 to 0.001 gives about 2.4e-7 / 0.001 = 2.4e-4.
    antiderivativeSlack = held ? 0.0 : 2.4e-7 * (std::abs (Fa) + std::abs (r1) + 1.0) / std::abs (d);
    // Stored in the held case too, so that the next quotient spans just the latest step.
    r0 = a;
    r1 = Fa;
    return out;
}

// Sums w[j] T_j(v) with the recurrence T_(j+1) = 2 v T_j - T_(j-1). At x = 0 the odd polynomials
// vanish, T_2 is -1 and T_4 is 1, which gives the even shapes their offset at silence.
double chebyshev (double x, double g, double k, const std::vector<double>& w)
{
    const auto v = std::tanh (k * x * g);
    double sum = w[0], previous = 1.0, current = v;
    for (size_t j = 1; j < w.size(); ++j)
    {
        sum += w[j] * current;
        const auto next = 2.0 * v * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

double digitalEntry (double t)
{
    auto f = (float) t;
    std::uint32_t bits;
    std::memcpy (&bits, &f, 4);
    // Keeps the sign, the exponent and the top 4 of the 23 mantissa bits, which rounds towards
    // zero in 16 steps per octave: 0.999 becomes 0.96875.
    bits &= 0xFFF80000u;
    std::memcpy (&f, &bits, 4);
    return f;
}

struct ReferenceTables
{
    ReferenceTable sine = referenceTable (1025, [] (double t) { return std::sin (M_PI * t); });
    ReferenceTable sinePlusX = referenceTable (1025, [] (double t) { return t - std::sin (M_PI * t); });
    ReferenceTable digital = [] {
        auto d = referenceTable (2049, digitalEntry);
        d.back() = 1.0;
        return d;
    }();
    ReferenceTable fuzzFirst, fuzzSecond, heavy, centre, edge;

    ReferenceTables()
    {
        // One generator fills two tables in turn: draws 1 to 1025 go to the first, the next 1025
        // to the second. The lambdas capture it by reference, since a copy would restart the
        // sequence.
        ReferenceNoise fuzz;
        fuzzFirst = referenceTable (1025, [&] (double t) { return 0.9 * t + fuzz (-0.1, 0.1); });
        fuzzSecond = referenceTable (1025, [&] (double t) { return 0.9 * t + fuzz (-0.1, 0.1); });
        // Each of these starts again from the same seed, so the three tables see equal draws,
        // scaled and weighted differently.
        ReferenceNoise n1, n2, n3;
        heavy = referenceTable (1025, [&] (double t) { return 0.7 * t + n1 (-0.3, 0.3); });
        // The weight puts the noise around t = 0 and leaves about 2e-9 of it at the ends; the
        // table after it does the reverse with t^4.
        centre = referenceTable (2049, [&] (double t) { return t + std::exp (-20.0 * t * t) * n2 (-1.0, 1.0); });
        edge = referenceTable (2049, [&] (double t) { return 0.85 * t + n3 (-1.0, 1.0) * 0.15 * std::pow (t, 4.0); });
    }

    /** The sine tables of "Sin 2x + x" to "10 Cycle Bound", by shape index. */
    const ReferenceTable& cycles (int shape)
    {
        // Built on first request and kept for later calls. The returned reference stays valid as
        // more shapes are added, because map nodes do not move.
        static std::map<int, ReferenceTable> tables;
        if (tables.count (shape) == 0)
        {
            static const int halfCycles[] = { 2, 3, 7, 10, 2, 7, 10, 2, 7, 10 };
            // The index is valid for shapes 29 to 38 alone, which is what reaches this from the
            // default case of reference(). Shape 34, for example, takes entry 5, so n = 7, in the
            // plain form.
            const auto n = (double) halfCycles[shape - 29];
            const auto form = shape <= 32 ? 2 : (shape <= 35 ? 0 : 1); // plus x, plain, bound
            tables[shape] = referenceTable (2049, [=] (double t) {
                const auto s = std::sin (n * M_PI * t);
                return form == 0 ? s : (form == 1 ? s * (1.0 - std::abs (t)) : s * (1.0 - std::abs (t)) + t);
            });
        }
        return tables[shape];
    }
};

const ReferenceFolder singleFold { { -10, -0.7, 0.7, 10 }, { -1, 1, -1, 1 } };
const ReferenceFolder doubleFold { { -10, -3, -1, -0.3, 0.3, 1, 3, 10 }, { -1, -0.9, 1, -1, 1, -1, 0.9, 1 } };
const ReferenceFolder westCoastFold {
    { -10, -2, -1.0919092, -0.8158816, -0.5986599, -0.35983598, -0.11981198, 0.11981198, 0.35983598, 0.5986599, 0.8158816, 1.0919092, 2, 10 },
    { 1, 0.9, -0.67976564, 0.530966, -0.6255507, 0.5991799, -0.5990599, 0.5990599, -0.5991799, 0.6255507, -0.530966, 0.67976564, -0.9, -1 }
};

// Gives the expected output for one sample of one lane and advances s, so it must be called once
// per sample. Most shapes apply the drive before the curve, through xg; shapes 5 to 8 and 12 shape
// x first and drive the result into tanh.
double reference (int shape, ReferenceState& s, ReferenceTables& tables, bool fuzzBuiltFirst, double x, double g)
{
    auto& r = s.r;
    const auto xg = x * g;
    const auto adaaFold = [&] (const ReferenceFolder& folder) {
        const auto [f, F] = folder (xg);
        return antiderivative (xg, f, F, r[0], r[1]);
    };
    switch (shape)
    {
        case 0: return std::tanh (xg);
        case 1: return clip1 (xg);
        case 2:
        {
            // The shift by 0.5 makes the curve asymmetric, and subtracting tanh (0.5) brings zero
            // input back to zero output.
            const auto a = xg + 0.5;
            return (a >= 0 ? std::tanh (a) : std::max (0.07 * a * a * a + 0.0054 * a * a + a, -10.0)) - std::tanh (0.5);
        }
        case 3: return referenceLookup (tables.sine, clip1 (xg));
        case 4: return referenceLookup (tables.digital, clip1 (xg));
        case 5: return std::tanh (g * dcBlock (std::cos (2.0 * std::acos (clip1 (x))), r[0], r[1]));
        case 6: return std::tanh (g * std::cos (3.0 * std::acos (clip1 (x))));
        case 7: return std::tanh (g * dcBlock (std::cos (4.0 * std::acos (clip1 (x))), r[0], r[1]));
        case 8: return std::tanh (g * std::cos (5.0 * std::acos (clip1 (x))));
        case 9:
        {
            const auto a = clip1 (xg);
            return antiderivative (a, std::abs (a), 0.5 * a * std::abs (a), r[0], r[1]);
        }
        case 10:
        case 11:
        {
            const auto a = clip1 (xg);
            // f is either a or 0, so 0.5 f f is the antiderivative on both halves.
            const auto f = (shape == 10 ? a >= 0 : a <= 0) ? a : 0.0;
            return antiderivative (a, f, 0.5 * f * f, r[0], r[1]);
        }
        case 12:
        {
            const auto rect = antiderivative (x, 2.0 * std::abs (x) - 1.0, x * std::abs (x) - x, r[0], r[1]);
            return std::tanh (g * dcBlock (rect, r[2], r[3]));
        }
        case 13: return adaaFold (singleFold);
        case 14: return adaaFold (doubleFold);
        case 15: return adaaFold (westCoastFold);
        case 16: return dcBlock (chebyshev (x, g, 0.66, { 0, 0.5, 0.5 }), r[0], r[1]);
        case 17: return chebyshev (x, g, 0.66, { 0, 0.5, 0, 0.5 });
        case 18: return dcBlock (chebyshev (x, g, 0.66, { 0, 0.5, 0, 0, 0.5 }), r[0], r[1]);
        case 19: return chebyshev (x, g, 0.66, { 0, 0.5, 0, 0, 0, 0.5 });
        case 20: return dcBlock (chebyshev (x, g, 0.66, { 0, 0.2, 0.2, 0.2, 0.2, 0.2 }), r[0], r[1]);
        // The negative k flips the sign of the odd polynomials, so their negative weights come out
        // positive: 36/70, 18/70 and 9/70 of T_1, T_2 and T_3 of the unflipped tanh.
        case 21: return dcBlock (chebyshev (x, g, -0.66, { 0, -36.0 / 70.0, 18.0 / 70.0, -9.0 / 70.0 }), r[0], r[1]);
        case 22: return chebyshev (x, g, 0.66, { 0, 1.1076922, 0, -0.27692306, 0, 0.069230765 });
        case 23: return dcBlock (referenceLookup (fuzzBuiltFirst ? tables.fuzzFirst : tables.fuzzSecond, clip1 (xg)), r[0], r[1]);
        case 24: return dcBlock (referenceLookup (fuzzBuiltFirst ? tables.fuzzSecond : tables.fuzzFirst, std::tanh (xg)), r[0], r[1]);
        case 25: return dcBlock (referenceLookup (tables.heavy, clip1 (xg)), r[0], r[1]);
        case 26: return dcBlock (referenceLookup (tables.centre, std::tanh (xg)), r[0], r[1]);
        case 27: return dcBlock (referenceLookup (tables.edge, std::tanh (xg)), r[0], r[1]);
        case 28: return referenceLookup (tables.sinePlusX, clip1 (xg));
        case 39:
        {
            const auto a = clip1 (xg);
            return 2.0 * a - a * std::abs (a);
        }
        case 40:
        {
            // The pieces meet without a step and the outer ones flatten out at the limits: at -1.7
            // the quadratic gives 0.7 - 1.4 - 0.3 = -1, and at 1.1 it gives 0.2 - 0.1 + 0.9 = 1,
            // both with slope 0.
            const auto a = xg;
            if (a <= -1.7)
                return -1.0;
            if (a < -0.3)
                return (a + 0.3) * (a + 0.3) * 5.0 / 14.0 + (a + 0.3) - 0.3;
            if (a <= 0.9)
                return a;
            if (a < 1.1)
                return (a - 0.9) - 2.5 * (a - 0.9) * (a - 0.9) + 0.9;
            return 1.0;
        }
        // Peaks at about 0.945 near 0.756, then falls back towards 0 for larger inputs.
        case 41: return xg / (0.7 * xg * xg + 0.4);
        default: return referenceLookup (tables.cycles (shape), clip1 (xg)); // 29 to 38
    }
}

using Lanes = std::array<float, 4>;

// Evaluates one sample on all four lanes with a common drive. The state is updated, so successive
// calls form one signal.
Lanes run (int shape, ShapeState& state, const Lanes& x, float g)
{
    const auto y = shapeFunctions[(size_t) shape] (state, ShapeBatch::load_unaligned (x.data()), ShapeBatch (g));
    Lanes out;
    y.store_unaligned (out.data());
    return out;
}

//==============================================================================
/**
    Every curve against the model, with histories: one input sequence (zero,
    held values, small, near +-1, beyond every fold limit) on lane 0 and three
    variations of it on the other lanes, so a lane that leaks into another or a
    register that a shape forgets shows up too.
*/
TEST (WaveshaperShapes, EveryCurveFollowsItsClosedFormOnEveryLane)
{
    ReferenceTables tables;

    // "Fuzz" and "Fuzz Soft Clip" share one noise engine; the one built first gets the first draws.
    ShapeState probe;
    // A DC blocker passes its first sample unchanged, so a fresh state shows the table value
    // itself.
    const auto fuzzProbe = run (23, probe, { 0.2f, 0, 0, 0 }, 1.0f)[0];
    const bool fuzzBuiltFirst = std::abs (fuzzProbe - referenceLookup (tables.fuzzFirst, 0.2f))
                                < std::abs (fuzzProbe - referenceLookup (tables.fuzzSecond, 0.2f));
    // If the two tables agreed at the probed point, the choice above would mean nothing.
    EXPECT_GT (std::abs (referenceLookup (tables.fuzzFirst, 0.2f) - referenceLookup (tables.fuzzSecond, 0.2f)), 1.0e-3);

    // The repeated values exercise the held branch. Every lane's sequence begins at 0, the
    // reversed one included, so the folders have F(0) in their history before the first division.
    const std::vector<float> inputs { 0.0f, 0.0f, 1.0e-3f, 0.3f, 0.999f, 0.999f, -1.0f, 1.001f, -0.5f, 0.05f, 2.5f, 12.0f, 12.0f, -40.0f, 0.0f };
    const auto lane = [&] (int l, size_t n) {
        switch (l)
        {
            case 0: return inputs[n];
            case 1: return -inputs[n];
            case 2: return 0.37f * inputs[n];
            default: return inputs[inputs.size() - 1 - n];
        }
    };

    for (int shape = 0; shape < numShapes; ++shape)
    {
        // These are -6, 0 and 30 dB, the middle one unity and the others the ends of the
        // Waveshaper's drive range.
        for (const auto g : { 0.5011872f, 1.0f, 31.622776f })
        {
            SCOPED_TRACE (ferrox::drive::shapeNames[shape] + " at drive " + juce::String (g));
            // One failure per shape and drive: later samples only repeat it.
            [&] {
                ShapeState state;
                ReferenceState ref[4];
                for (size_t n = 0; n < inputs.size(); ++n)
                {
                    const Lanes x { lane (0, n), lane (1, n), lane (2, n), lane (3, n) };
                    const auto y = run (shape, state, x, g);
                    for (int l = 0; l < 4; ++l)
                    {
                        // Curves without an antiderivative do not write the slack, so a value from
                        // an earlier shape would otherwise widen their tolerance.
                        antiderivativeSlack = 0.0;
                        const auto expected = reference (shape, ref[l], tables, fuzzBuiltFirst, x[(size_t) l], g);
                        // Shape 12 sends its quotient through tanh (g ...), whose slope can reach
                        // g, and the error grows with it.
                        const auto slack = antiderivativeSlack * (shape == 12 ? g : 1.0f);
                        ASSERT_NEAR (y[(size_t) l], expected, 3.0e-4 + 1.0e-5 * std::abs (expected) + slack) << "sample " << n << ", lane " << l << ", input " << x[(size_t) l];
                    }
                }
            }();
        }
    }
}

/** Inputs that stand still, or move less than the tolerance, give the curve's own value: no 0 / 0. */
TEST (WaveshaperShapes, HeldInputsThroughAnAntiderivativeGiveTheCurve)
{
    struct Case
    {
        int shape;
        float x;
        double expected; // f at x, drive 1
    };
    const Case cases[] = {
        { 9, 0.0f, 0.0 },
        { 9, -0.6f, 0.6 },
        { 10, 0.4f, 0.4 },
        { 10, -0.4f, 0.0 },
        { 11, -0.4f, -0.4 },
        { 13, 0.0f, 0.0 },
        { 13, 0.35f, -0.5 },
        { 14, 2.0f, -0.05 },
        { 15, 0.0f, 0.0 },
        { 15, 5.0f, -0.9375 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (ferrox::drive::shapeNames[c.shape] + " at " + juce::String (c.x));
        ShapeState state;
        // Fills the history first. From zeroed registers shape 9 would average from 0 to -0.6 and
        // return 0.3 instead of 0.6.
        run (c.shape, state, { c.x, c.x, c.x, c.x }, 1.0f);
        // The step of 1e-5 is below the holding threshold. The steepest curve here, shape 15 at 0,
        // has a slope of about 5 and so moves by 5e-5, within the tolerance.
        for (const auto x : { c.x, c.x, c.x + 1.0e-5f, c.x })
        {
            const auto y = run (c.shape, state, { x, x, x, x }, 1.0f);
            for (const auto lane : y)
                EXPECT_NEAR (lane, c.expected, 1.0e-4);
        }
    }

    // The rectifier before its DC blocker: at a held 0 the curve is -1 from the first sample on.
    ShapeState state;
    for (int n = 0; n < 3; ++n)
        EXPECT_NEAR (run (12, state, {}, 1.0f)[0], std::tanh (-std::pow (0.9999, n)), 1.0e-6);
}

/** Silence through the DC-blocked shapes whose curve is not 0 at 0: c, then c 0.9999^n. */
TEST (WaveshaperShapes, DCBlockersDecayWithTheirPole)
{
    struct Case
    {
        int shape;
        double start; // the curve at 0, before the blocker
        // Tells whether the drive comes after the blocker, as in 5, 7 and 12, or inside the curve,
        // where the blocker has the last word.
        bool thenTanh;
    };
    // For example, shape 5 gives cos (2 acos (0)) = -1, and shape 21 gives 18/70 x T_2(0) =
    // -0.257.
    const Case cases[] = { { 5, -1.0, true }, { 7, 1.0, true }, { 12, -1.0, true }, { 16, -0.5, false }, { 18, 0.5, false }, { 21, -0.25714284, false } };
    const auto g = 2.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (ferrox::drive::shapeNames[c.shape]);
        ShapeState state;
        for (int n = 0; n <= 48000; ++n)
        {
            const auto y = run (c.shape, state, {}, g);
            if (n == 0 || n == 1 || n == 1000 || n == 10000 || n == 48000)
            {
                const auto blocked = c.start * std::pow (0.9999, n);
                const auto expected = c.thenTanh ? std::tanh (g * blocked) : blocked;
                // The tolerance is relative because rounding the pole to a float compounds: up to
                // 3e-8 per sample is about 1.4e-3 after 48000 samples.
                for (const auto lane : y)
                    EXPECT_NEAR (lane, expected, 2.0e-3 * std::abs (expected) + 1.0e-6) << "sample " << n;
            }
        }
    }
}

/** Non-finite input stays inside the tables (a sanitizer build checks the reads) and never leaks into a later sample of a stateless shape. */
TEST (WaveshaperShapes, NonFiniteInputReadsInsideTheTables)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    for (int shape = 0; shape < numShapes; ++shape)
    {
        ShapeState state;
        // The calls themselves are the check; no output is compared. The second call moves the
        // values to other lanes, so a non-finite value also meets a history that already holds
        // one.
        run (shape, state, { nan, inf, -inf, 0.0f }, 1.0f);
        run (shape, state, { inf, nan, 0.0f, -inf }, 31.6f);
    }
    ShapeState state;
    run (3, state, { nan, nan, nan, nan }, 1.0f);
    // 0.5 falls exactly on a table entry, where sin (pi / 2) = 1.
    EXPECT_NEAR (run (3, state, { 0.5f, 0, 0, 0 }, 1.0f)[0], 1.0, 1.0e-5);
}
} // namespace
