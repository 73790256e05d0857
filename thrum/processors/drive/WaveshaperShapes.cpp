/*
 * Implements the waveshaping curves and publishes them as two parallel arrays, names and function
 * pointers, both derived from the one list shapeEntries. A curve computes its output directly,
 * reads an interpolated table or evaluates a piecewise-linear folder. Curves with a memory pass
 * registers of the caller's state to the DC blocker or the antiderivative step, which read the
 * previous sample and then overwrite it, so each helper may run only once per sample on its own
 * pair. Tables and folders are shared by the whole process.
 */
#include "WaveshaperShapes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace ferrox::drive
{
namespace
{
using Batch = ShapeBatch;
constexpr int laneCount = (int) Batch::size;
static_assert (laneCount == 4);

constexpr float pi = 3.1415927f;

//==============================================================================
// Per-lane building blocks.

Batch clip (Batch v) noexcept { return xsimd::max (xsimd::min (v, Batch (1.0f)), Batch (-1.0f)); }

Batch signOf (Batch v) noexcept { return xsimd::select (v >= Batch (0.0f), Batch (1.0f), Batch (-1.0f)); }

/** One-pole DC blocker: ra holds the previous input, rb the previous output. */
Batch dcBlock (Batch v, Batch& ra, Batch& rb) noexcept
{
    // A constant input cancels in v - ra, and what is left decays by 0.9999 per sample: a time
    // constant of about 10000 samples, 0.21 s at 48 kHz. The factor is per sample, so the corner
    // frequency rises with the sample rate.
    const auto out = Batch (0.9999f) * rb + (v - ra);
    ra = v;
    rb = out;
    return out;
}

/**
    First-order antiderivative anti-aliasing on (r0, r1) = (previous input, its
    antiderivative), given the curve fa and its antiderivative Fa at a. A step
    smaller than the tolerance (a held input) returns the curve itself instead
    of dividing by almost nothing.
*/
Batch antiderivativeStep (Batch a, Batch fa, Batch Fa, ShapeState& state) noexcept
{
    // The output is the curve's mean between the previous and the present input. For the curve |a|
    // and a step from 0 to 0.5, Fa is 0.125 and 0.125 / 0.5 gives 0.25, where the bare curve gives
    // 0.5.
    const auto d = a - state.r0;
    const auto held = (d > Batch (-0.0001f)) && (d < Batch (0.0001f));
    // Both branches are computed in every lane, so a held lane may divide by 0; the select
    // discards that result. The registers must be read here, before they are replaced.
    const auto result = xsimd::select (held, fa, (Fa - state.r1) * (Batch (1.0f) / d));
    state.r0 = a;
    state.r1 = Fa;
    return result;
}

template <typename Curve, typename Antiderivative>
Batch adaa (Batch a, ShapeState& state, Curve&& f, Antiderivative&& F) noexcept
{
    return antiderivativeStep (a, f (a), F (a), state);
}

//==============================================================================
// Lookup tables over t in [-1, 1].

template <size_t Size>
using ShapeTable = std::array<float, Size>;

// Size is odd, so t = 0 has its own entry: with 1025 points the step is 1/512, entry 512 is 0 and
// entry 1024 is 1.
template <size_t Size>
constexpr float tableStep = 1.0f / (float) ((Size - 1) / 2);

template <size_t Size, typename Function>
ShapeTable<Size> makeTable (Function&& f)
{
    ShapeTable<Size> table {};
    for (size_t i = 0; i < Size; ++i)
        table[i] = f ((float) i * tableStep<Size> - 1.0f);
    return table;
}

/**
    Linear interpolation in a table for inputs in [-1, 1]. The position goes
    first into the limits (SSE's min and max return their second operand for a
    NaN), so a NaN input reads the last segment and comes out NaN through the
    fraction, instead of reading outside the table.
*/
template <size_t Size>
Batch lookup (const ShapeTable<Size>& table, Batch v) noexcept
{
    constexpr auto half = (float) ((Size - 1) / 2);
    const auto p = Batch (half) * v + Batch (half);
    // Truncation is floor here: the limited position is never negative.
    const auto k = xsimd::batch_cast<std::int32_t> (xsimd::max (xsimd::min (p, Batch ((float) (Size - 2))), Batch (0.0f)));
    // Taken from the unlimited p: with 1025 points an input of 1 gives p = 1024, k = 1023 and a
    // fraction of 1, which returns the last entry without reading past it.
    const auto frac = p - xsimd::batch_cast<float> (k);

    alignas (16) std::int32_t index[laneCount];
    k.store_aligned (index);
    const auto at = [&] (int lane, size_t offset) { return table[(size_t) index[lane] + offset]; };
    const Batch lower (_mm_setr_ps (at (0, 0), at (1, 0), at (2, 0), at (3, 0)));
    const Batch upper (_mm_setr_ps (at (0, 1), at (1, 1), at (2, 1), at (3, 1)));
    return (Batch (1.0f) - frac) * lower + frac * upper;
}

// The phase runs from -cycles * pi to cycles * pi as t goes from -1 to 1, so a value of 2 gives
// two full periods.
float sine (float t, float cycles) noexcept { return std::sin ((t * pi) * cycles); }

/** t with all but the top four mantissa bits cleared. */
float truncateMantissa (float t) noexcept
{
    // The mask keeps the sign, the exponent and four mantissa bits, which rounds towards zero in
    // 16 steps per octave: 0.7 = 1.4 / 2 becomes 1.375 / 2 = 0.6875.
    std::uint32_t bits;
    std::memcpy (&bits, &t, sizeof (bits));
    bits &= 0xFFF80000u;
    std::memcpy (&t, &bits, sizeof (bits));
    return t;
}

//==============================================================================
// Noise for the fuzz tables: the minimal-standard generator, written out so
// that every build fills the same tables.

class NoiseEngine
{
public:
    /** Uniform between lo and hi, in single precision. */
    float uniform (float lo, float hi) noexcept
    {
        // The 64-bit product cannot overflow before the modulo. The modulus is prime and the state
        // starts non-zero, so it never reaches 0, where it would stick. The first draw gives state
        // 101948352 and u of about 0.0475, so uniform (-0.1f, 0.1f) returns about -0.0905.
        state = (48271u * state) % 2147483647u;
        const auto u = ((float) state - 1.0f) * 0x1p-31f;
        return lo + (hi - lo) * u;
    }

private:
    std::uint64_t state = 2112;
};

/**
    "Fuzz" and "Fuzz Soft Clip" draw from one engine: whichever of the two is
    built first in the process gets the first 1025 draws. The lock keeps each
    table's draws consecutive should both be built at the same moment; it is
    only ever taken inside a table's one-time initialisation.
*/
ShapeTable<1025> makeFuzzTable()
{
    static std::mutex engineLock;
    static NoiseEngine engine;
    const std::lock_guard lock (engineLock);
    return makeTable<1025> ([] (float t) { return 0.9f * t + engine.uniform (-0.1f, 0.1f); });
}

//==============================================================================
// Piecewise-linear folder curves with their closed-form antiderivatives.

template <size_t N>
struct FolderCurve
{
    // Breakpoints, values, segment slopes and antiderivative intercepts. x must ascend strictly,
    // because the slopes divide by its differences; N points make N - 1 segments, so the last m
    // stays 0.
    std::array<float, N> x {}, y {}, m {}, b {};

    FolderCurve (const std::array<float, N>& xs, const std::array<float, N>& ys) : x (xs), y (ys)
    {
        // Intercepts chosen so that the antiderivative is continuous and 0 at x[0].
        b[0] = -x[0] * y[0];
        for (size_t i = 0; i + 1 < N; ++i)
        {
            // In the single fold's first segment dx = 9.3, m = 0.215 and b[0] = -10, so b[1] = 0.7
            // + 9.3 - 10 + 0.7 = 0.7. The antiderivative at -0.7 is then 0 from both sides.
            const auto dx = x[i + 1] - x[i];
            m[i] = (y[i + 1] - y[i]) / dx;
            b[i + 1] = y[i] * x[i + 1] + 0.5f * m[i] * dx * dx + b[i] - x[i + 1] * y[i + 1];
        }
    }

    /** Curve and antiderivative at a: every segment is evaluated and the one holding a is kept; 0 outside. */
    void evaluate (Batch a, Batch& f, Batch& F) const noexcept
    {
        f = Batch (0.0f);
        F = Batch (0.0f);
        for (size_t i = 0; i + 1 < N; ++i)
        {
            // Half-open, so a breakpoint belongs to one segment and is not summed twice. Lanes may
            // sit in different segments, so a select does the choosing instead of a branch.
            const auto inSegment = (a >= Batch (x[i])) && (a < Batch (x[i + 1]));
            const auto offset = a - Batch (x[i]);
            f += xsimd::select (inSegment, offset * Batch (m[i]) + Batch (y[i]), Batch (0.0f));
            F += xsimd::select (inSegment, offset * offset * Batch (0.5f * m[i]) + (Batch (y[i]) * a + Batch (b[i])), Batch (0.0f));
        }
    }
};

template <size_t N>
Batch fold (const FolderCurve<N>& curve, Batch a, ShapeState& state) noexcept
{
    Batch f, F;
    curve.evaluate (a, f, F);
    return antiderivativeStep (a, f, F, state);
}

// Falls from 1 to -1 between -0.7 and 0.7, so small signals come out inverted with a gain of about
// 1.43.
const FolderCurve<4>& singleFoldCurve()
{
    static const FolderCurve<4> curve ({ -10.0f, -0.7f, 0.7f, 10.0f }, { -1.0f, 1.0f, -1.0f, 1.0f });
    return curve;
}

const FolderCurve<8>& doubleFoldCurve()
{
    static const FolderCurve<8> curve ({ -10.0f, -3.0f, -1.0f, -0.3f, 0.3f, 1.0f, 3.0f, 10.0f },
                                       { -1.0f, -0.9f, 1.0f, -1.0f, 1.0f, -1.0f, 0.9f, 1.0f });
    return curve;
}

const FolderCurve<14>& westCoastFoldCurve()
{
    static const FolderCurve<14> curve (
        { -10.0f, -2.0f, -1.0919092f, -0.8158816f, -0.5986599f, -0.35983598f, -0.11981198f,
          0.11981198f, 0.35983598f, 0.5986599f, 0.8158816f, 1.0919092f, 2.0f, 10.0f },
        { 1.0f, 0.9f, -0.67976564f, 0.530966f, -0.6255507f, 0.5991799f, -0.5990599f,
          0.5990599f, -0.5991799f, 0.6255507f, -0.530966f, 0.67976564f, -0.9f, -1.0f });
    return curve;
}

//==============================================================================
/** tanh(k x g) fed through the Chebyshev polynomials T_1.., weighted, lowest order first. */
template <size_t N>
Batch chebyshev (Batch x, Batch g, float k, const std::array<float, N>& w) noexcept
{
    // tanh keeps v within [-1, 1], where no Chebyshev polynomial exceeds 1 in magnitude, so the
    // sum is bounded by the total of |w|. w[j] weighs T_j, w[0] being the constant term.
    const auto v = xsimd::tanh (x * Batch (k) * g);
    auto previous = Batch (1.0f);
    auto current = v;
    auto sum = Batch (w[0]);
    for (size_t j = 1; j < N; ++j)
    {
        sum += Batch (w[j]) * current;
        // The recurrence T_(j+1) = 2 v T_j - T_(j-1). At v = 0.5 it gives T_2 = -0.5 and T_3 = -1.
        const auto next = Batch (2.0f) * current * v - previous;
        previous = current;
        current = next;
    }
    return sum;
}

//==============================================================================
// The tables, each built on the first call of its shape.

const ShapeTable<1025>& sineTable()
{
    static const auto table = makeTable<1025> ([] (float t) { return sine (t, 1.0f); });
    return table;
}

const ShapeTable<1025>& sinePlusXTable()
{
    // The sine is subtracted: t = 0.5 gives 0.5 - 1 = -0.5, while the ends stay at about -1 and 1.
    static const auto table = makeTable<1025> ([] (float t) { return t - sine (t, 1.0f); });
    return table;
}

const ShapeTable<2049>& digitalTable()
{
    static const auto table = [] {
        auto d = makeTable<2049> (truncateMantissa);
        d[2048] = 1.0f;
        return d;
    }();
    return table;
}

const ShapeTable<1025>& fuzzTable()
{
    static const auto table = makeFuzzTable();
    return table;
}

const ShapeTable<1025>& fuzzSoftClipTable()
{
    static const auto table = makeFuzzTable();
    return table;
}

const ShapeTable<1025>& heavyFuzzTable()
{
    static const auto table = [] {
        // A fresh engine for this table, so its entries do not depend on which table is built
        // first.
        NoiseEngine engine;
        return makeTable<1025> ([&] (float t) { return 0.7f * t + engine.uniform (-0.3f, 0.3f); });
    }();
    return table;
}

const ShapeTable<2049>& fuzzCentreTable()
{
    static const auto table = [] {
        NoiseEngine engine;
        // The noise is widest at the centre and fades outwards: its limit is 1 at t = 0 and about
        // 0.0067 at t = 0.5.
        return makeTable<2049> ([&] (float t) { return t + std::exp (-20.0f * t * t) * engine.uniform (-1.0f, 1.0f); });
    }();
    return table;
}

const ShapeTable<2049>& fuzzSoftEdgeTable()
{
    static const auto table = [] {
        NoiseEngine engine;
        return makeTable<2049> ([&] (float t) { return 0.85f * t + engine.uniform (-1.0f, 1.0f) * (0.15f * t * t * t * t); });
    }();
    return table;
}

/** The 2049-point sine tables: n half-cycles over [-1, 1], plain, bounded by (1 - |t|), or bounded and added to t. */
enum class SineForm
{
    plain,
    bound,
    boundPlusX,
};

template <int HalfCycles, SineForm Form>
const ShapeTable<2049>& cycleTable()
{
    // Each pair of template arguments has its own table. In the bound forms the envelope 1 - |t|
    // closes to 0 at the ends, and as |s| is at most 1, adding t still stays within [-1, 1].
    static const auto table = makeTable<2049> ([] (float t) {
        const auto s = sine (t, (float) HalfCycles);
        if constexpr (Form == SineForm::plain)
            return s;
        else if constexpr (Form == SineForm::bound)
            return s * (1.0f - std::abs (t));
        else
            return s * (1.0f - std::abs (t)) + t;
    });
    return table;
}

template <int HalfCycles, SineForm Form>
Batch cycleShape (ShapeState&, Batch x, Batch g) noexcept
{
    return lookup (cycleTable<HalfCycles, Form>(), clip (x * g));
}

//==============================================================================
/** The shapes whose curve is its antiderivative-smoothed rectifier of clip(x g). */
Batch fullWave (ShapeState& s, Batch x, Batch g) noexcept
{
    return adaa (
        clip (x * g), s, [] (Batch a) { return xsimd::abs (a); }, [] (Batch a) { return Batch (0.5f) * a * xsimd::abs (a); });
}

template <bool Positive>
Batch halfWave (ShapeState& s, Batch x, Batch g) noexcept
{
    const auto half = [] (Batch a) {
        if constexpr (Positive)
            return xsimd::select (a >= Batch (0.0f), a, Batch (0.0f));
        else
            return xsimd::select (a <= Batch (0.0f), a, Batch (0.0f));
    };
    return adaa (
        clip (x * g), s, half, [&] (Batch a) {
            // Half the square fits both signs: in the negative form a step from 0 to -0.5 gives
            // 0.125 / -0.5 = -0.25, the mean of the curve.
            const auto h = half (a);
            return Batch (0.5f) * h * h;
        });
}

Batch asymmetric (ShapeState&, Batch x, Batch g) noexcept
{
    // The offset moves the rest point up the tanh, and subtracting tanh (0.5) = 0.46211717 brings
    // silence back to 0. Below a = 0 the cubic takes over with the same value and slope. For x * g
    // = -1.5, a is -1, the cubic gives -1.0646 and the output is about -1.527.
    const auto a = x * g + Batch (0.5f);
    const auto cubic = xsimd::max (((Batch (0.07f) * a + Batch (0.0054f)) * a + Batch (1.0f)) * a, Batch (-10.0f));
    return xsimd::select (a >= Batch (0.0f), xsimd::tanh (a), cubic) - Batch (0.46211717f);
}

Batch ojd (ShapeState&, Batch x, Batch g) noexcept
{
    // Linear from -0.3 to 0.9 with a parabolic knee on each side. At -1.7 the low knee reaches 0.7
    // - 1.4 - 0.3 = -1, and at 1.1 the high one reaches 0.2 - 0.1 + 0.9 = 1, both with slope 0, so
    // the limits join without a corner.
    const auto a = x * g;
    const auto low = a + Batch (0.3f);
    const auto high = a - Batch (0.9f);
    const auto lowKnee = Batch (0.35714287f) * low * low + low - Batch (0.3f);
    const auto highKnee = high - Batch (2.4999995f) * high * high + Batch (0.9f);

    auto out = a;
    // Later selects override earlier ones. Each limit must follow its knee, because a value beyond
    // the limit passes the knee's test too.
    out = xsimd::select (a < Batch (-0.3f), lowKnee, out);
    out = xsimd::select (a <= Batch (-1.7f), Batch (-1.0f), out);
    out = xsimd::select (a > Batch (0.9f), highKnee, out);
    out = xsimd::select (a >= Batch (1.1f), Batch (1.0f), out);
    return out;
}

//==============================================================================
struct ShapeEntry
{
    const char* name;
    ShapeFunction function;
};

// clang-format off
constexpr std::array<ShapeEntry, numShapes> shapeEntries { {
    { "Soft", [] (ShapeState&, Batch x, Batch g) { return xsimd::tanh (x * g); } },
    { "Hard", [] (ShapeState&, Batch x, Batch g) { return clip (x * g); } },
    { "Asymmetric", asymmetric },
    { "Sine", [] (ShapeState&, Batch x, Batch g) { return lookup (sineTable(), clip (x * g)); } },
    { "Digital", [] (ShapeState&, Batch x, Batch g) { return lookup (digitalTable(), clip (x * g)); } },
    { "Soft Harmonic 2", [] (ShapeState& s, Batch x, Batch g) {
        // Clipped before the drive, so v stays in the range where T_2 = 2v * v - 1 turns a
        // full-scale sine into its second harmonic; g only sets how hard that meets the tanh. T_2
        // is -1 at silence, hence the DC blocker.
        const auto v = clip (x);
        return xsimd::tanh (g * dcBlock (Batch (2.0f) * v * v - Batch (1.0f), s.r0, s.r1));
    } },
    { "Soft Harmonic 3", [] (ShapeState&, Batch x, Batch g) {
        const auto v = clip (x);
        return xsimd::tanh (g * ((Batch (4.0f) * v * v - Batch (3.0f)) * v));
    } },
    { "Soft Harmonic 4", [] (ShapeState& s, Batch x, Batch g) {
        const auto v = clip (x);
        const auto vv = v * v;
        return xsimd::tanh (g * dcBlock (Batch (8.0f) * vv * (vv - Batch (1.0f)) + Batch (1.0f), s.r0, s.r1));
    } },
    { "Soft Harmonic 5", [] (ShapeState&, Batch x, Batch g) {
        const auto v = clip (x);
        const auto v3 = v * v * v;
        return xsimd::tanh (g * (Batch (5.0f) * v - Batch (20.0f) * v3 + Batch (16.0f) * v3 * v * v));
    } },
    { "Full Wave", fullWave },
    { "Half Wave Positive", halfWave<true> },
    { "Half Wave Negative", halfWave<false> },
    { "Soft Rectifier", [] (ShapeState& s, Batch x, Batch g) {
        // The antiderivative step occupies r0 and r1, so the DC blocker has to take r2 and r3, or
        // the two would overwrite each other's history. The drive enters only at the tanh.
        const auto r = adaa (
            x, s, [] (Batch a) { return Batch (2.0f) * xsimd::abs (a) - Batch (1.0f); },
            [] (Batch a) { return a * xsimd::abs (a) - a; });
        return xsimd::tanh (g * dcBlock (r, s.r2, s.r3));
    } },
    { "Single Fold", [] (ShapeState& s, Batch x, Batch g) { return fold (singleFoldCurve(), x * g, s); } },
    { "Double Fold", [] (ShapeState& s, Batch x, Batch g) { return fold (doubleFoldCurve(), x * g, s); } },
    { "West Coast Fold", [] (ShapeState& s, Batch x, Batch g) { return fold (westCoastFoldCurve(), x * g, s); } },
    { "Additive 1+2", [] (ShapeState& s, Batch x, Batch g) {
        // T_2 is -1 at silence, which leaves a constant -0.5 here. The mixes with even orders
        // therefore go through the DC blocker, and the purely odd ones do not.
        return dcBlock (chebyshev (x, g, 0.66f, std::array { 0.0f, 0.5f, 0.5f }), s.r0, s.r1);
    } },
    { "Additive 1+3", [] (ShapeState&, Batch x, Batch g) {
        return chebyshev (x, g, 0.66f, std::array { 0.0f, 0.5f, 0.0f, 0.5f });
    } },
    { "Additive 1+4", [] (ShapeState& s, Batch x, Batch g) {
        return dcBlock (chebyshev (x, g, 0.66f, std::array { 0.0f, 0.5f, 0.0f, 0.0f, 0.5f }), s.r0, s.r1);
    } },
    { "Additive 1+5", [] (ShapeState&, Batch x, Batch g) {
        return chebyshev (x, g, 0.66f, std::array { 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f });
    } },
    { "Additive 12345", [] (ShapeState& s, Batch x, Batch g) {
        return dcBlock (chebyshev (x, g, 0.66f, std::array { 0.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f }), s.r0, s.r1);
    } },
    { "Additive Saw 3", [] (ShapeState& s, Batch x, Batch g) {
        // The negative k flips the odd orders and leaves the even one, so for positive x all three
        // terms approach the same sign: 0.514 + 0.257 + 0.129 = 0.9 at full drive.
        return dcBlock (chebyshev (x, g, -0.66f, std::array { 0.0f, -0.5142857f, 0.25714284f, -0.12857142f }), s.r0, s.r1);
    } },
    { "Additive Square 3", [] (ShapeState&, Batch x, Batch g) {
        return chebyshev (x, g, 0.66f, std::array { 0.0f, 1.1076922f, 0.0f, -0.27692306f, 0.0f, 0.069230765f });
    } },
    { "Fuzz", [] (ShapeState& s, Batch x, Batch g) { return dcBlock (lookup (fuzzTable(), clip (x * g)), s.r0, s.r1); } },
    { "Fuzz Soft Clip", [] (ShapeState& s, Batch x, Batch g) {
        return dcBlock (lookup (fuzzSoftClipTable(), xsimd::tanh (x * g)), s.r0, s.r1);
    } },
    { "Heavy Fuzz", [] (ShapeState& s, Batch x, Batch g) { return dcBlock (lookup (heavyFuzzTable(), clip (x * g)), s.r0, s.r1); } },
    { "Fuzz Center", [] (ShapeState& s, Batch x, Batch g) {
        return dcBlock (lookup (fuzzCentreTable(), xsimd::tanh (x * g)), s.r0, s.r1);
    } },
    { "Fuzz Soft Edge", [] (ShapeState& s, Batch x, Batch g) {
        return dcBlock (lookup (fuzzSoftEdgeTable(), xsimd::tanh (x * g)), s.r0, s.r1);
    } },
    { "Sin+x", [] (ShapeState&, Batch x, Batch g) { return lookup (sinePlusXTable(), clip (x * g)); } },
    { "Sin 2x + x", cycleShape<2, SineForm::boundPlusX> },
    { "Sin 3x + x", cycleShape<3, SineForm::boundPlusX> },
    { "Sin 7x + x", cycleShape<7, SineForm::boundPlusX> },
    { "Sin 10x + x", cycleShape<10, SineForm::boundPlusX> },
    { "2 Cycle", cycleShape<2, SineForm::plain> },
    { "7 Cycle", cycleShape<7, SineForm::plain> },
    { "10 Cycle", cycleShape<10, SineForm::plain> },
    { "2 Cycle Bound", cycleShape<2, SineForm::bound> },
    { "7 Cycle Bound", cycleShape<7, SineForm::bound> },
    { "10 Cycle Bound", cycleShape<10, SineForm::bound> },
    { "Medium", [] (ShapeState&, Batch x, Batch g) {
        // Equals a * (2 - |a|): 0.5 gives 0.75 and 1 gives 1. The slope has fallen to 0 there, so
        // the curve meets the clip without a corner.
        const auto a = clip (x * g);
        return Batch (2.0f) * a - a * a * signOf (a);
    } },
    { "OJD", ojd },
    { "Soft Single Fold", [] (ShapeState&, Batch x, Batch g) {
        // The denominator is at least 0.4, so it cannot reach 0. The gain is 2.5 near silence, the
        // peak of about 0.945 lies near a = 0.756, and beyond it the output shrinks: 3 gives about
        // 0.45.
        const auto a = x * g;
        return (Batch (1.0f) / (Batch (0.7f) * a * a + Batch (0.4f))) * a;
    } },
} };
// clang-format on

juce::StringArray namesOf (const std::array<ShapeEntry, numShapes>& entries)
{
    juce::StringArray names;
    for (const auto& entry : entries)
        names.add (entry.name);
    return names;
}

constexpr std::array<ShapeFunction, numShapes> functionsOf (const std::array<ShapeEntry, numShapes>& entries)
{
    std::array<ShapeFunction, numShapes> functions {};
    for (size_t i = 0; i < entries.size(); ++i)
        functions[i] = entries[i].function;
    return functions;
}
} // namespace

// Filled during dynamic initialisation, so static initialisers in other source files cannot count
// on it being ready.
const juce::StringArray shapeNames = namesOf (shapeEntries);

// Built from constexpr entries by a constexpr function, so the pointers are in place before
// dynamic initialisation begins.
const std::array<ShapeFunction, numShapes> shapeFunctions = functionsOf (shapeEntries);
} // namespace ferrox::drive
