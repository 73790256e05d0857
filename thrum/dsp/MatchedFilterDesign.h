#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ferrox::matched
{
/**
    Digital first- and second-order filters whose magnitude follows their
    analog prototype up to near Nyquist, at any sample rate.

    The bilinear transform squeezes the whole analog frequency axis into the
    band below Nyquist, so at 44.1 or 48 kHz everything above a few kHz comes
    out lower (a low-pass) or narrower (a bell) than it does at a high rate,
    and pre-warping can hold only one frequency in place. Here instead:
    - the poles are the analog poles mapped exactly, z = e^(sT), so the
      resonances and corners sit where the prototype has them;
    - the zeros are chosen so that the magnitude equals the prototype's at
      DC, at the prototype's own frequency (second order only) and at
      matchFraction of Nyquist.
    The remaining error is below 0.2 dB up to 16 kHz at 44.1 kHz for the
    low-passes and bells the processors use, and vanishes as the rate rises,
    so a filter sounds the same at every processing rate. The phase is
    minimum phase, like the prototype's, but not the same near Nyquist.

    Everything is computed in double precision: at high rates the poles lie
    very close to z = 1, where float would lose the corner frequency.
*/

/** H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1). */
struct FirstOrder
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
};

/** H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct SecondOrder
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/**
    An analog second-order section in s normalised to w0 = 2 pi f0:
    H(s) = (n2 s^2 + n1 s + n0) / (s^2 + s / q + 1).
*/
struct AnalogSecondOrder
{
    double n2 = 0.0, n1 = 0.0, n0 = 1.0;
    double q = 0.7071067811865476;

    /** |H (j omega)|^2 at the normalised frequency omega = f / f0. */
    [[nodiscard]] double magnitudeSquared (double omega) const noexcept
    {
        const auto omega2 = omega * omega;
        const auto nr = n0 - n2 * omega2, ni = n1 * omega;
        const auto dr = 1.0 - omega2, di = omega / q;
        return (nr * nr + ni * ni) / (dr * dr + di * di);
    }
};

/** The fraction of Nyquist where the magnitude is matched besides DC (and f0): near where exact poles err most. */
constexpr double matchFraction = 0.64;

namespace detail
{
    constexpr double twoPi = 6.283185307179586;

    /**
        The squared magnitude of a real polynomial c0 + c1 z^-1 + c2 z^-2 on
        the unit circle is (c0 + c1 + c2)^2 p0 + (c0 - c1 + c2)^2 p1 - 4 c0 c2 p2
        with these three functions of the frequency w (radians per sample).
    */
    struct Basis
    {
        double p0, p1, p2;
    };

    inline Basis basisAt (double w) noexcept
    {
        const auto s = std::sin (0.5 * w);
        const auto p1 = s * s;
        return { 1.0 - p1, p1, 4.0 * (1.0 - p1) * p1 };
    }
} // namespace detail

/** The analog low-pass 1 / (1 + s / (2 pi cutoffHz)), unity at DC. */
inline FirstOrder lowpass (double cutoffHz, double sampleRate) noexcept
{
    using namespace detail;
    const auto pole = std::exp (-twoPi * cutoffHz / sampleRate);
    const auto dcSum = 1.0 - pole; // b0 + b1: unity at DC

    const auto f3 = matchFraction * 0.5 * sampleRate;
    static const auto basis = basisAt (matchFraction * 0.5 * twoPi); // the same at every rate
    const auto ratio = f3 / cutoffHz;
    const auto target = 1.0 / (1.0 + ratio * ratio);
    const auto denominator = dcSum * dcSum * basis.p0 + (1.0 + pole) * (1.0 + pole) * basis.p1;
    const auto nyquistSum = std::sqrt (std::max (0.0, (target * denominator - dcSum * dcSum * basis.p0) / basis.p1));

    return { 0.5 * (dcSum + nyquistSum), 0.5 * (dcSum - nyquistSum), -pole };
}

/** The prototype with its normalising frequency at f0 Hz (below Nyquist). */
inline SecondOrder design (const AnalogSecondOrder& prototype, double f0, double sampleRate) noexcept
{
    using namespace detail;
    const auto w0 = twoPi * f0 / sampleRate;

    // The poles of s^2 + 2 zeta s + 1, mapped by z = e^(sT): a complex pair, or two real ones when overdamped.
    const auto zeta = 0.5 / prototype.q;
    const auto radius = std::exp (-zeta * w0);
    const auto spread = zeta < 1.0 ? std::cos (std::sqrt (1.0 - zeta * zeta) * w0) : std::cosh (std::sqrt (zeta * zeta - 1.0) * w0);
    SecondOrder c;
    c.a1 = -2.0 * radius * spread;
    c.a2 = radius * radius;

    const auto denominatorAt = [&c] (const Basis& b)
    {
        const auto s0 = 1.0 + c.a1 + c.a2, s1 = 1.0 - c.a1 + c.a2;
        return s0 * s0 * b.p0 + s1 * s1 * b.p1 - 4.0 * c.a2 * b.p2;
    };

    // The squared numerator N = B0 p0 + B1 p1 + B2 p2 that makes the magnitude the prototype's
    // at DC, at f0 and at the third point, kept clear of f0.
    const auto nyquist = 0.5 * sampleRate;
    const auto f3 = f0 < 0.5 * nyquist ? matchFraction * nyquist : 0.3 * nyquist;
    const auto at0 = basisAt (w0);
    static const auto atHigh = basisAt (matchFraction * 0.5 * twoPi), atLow = basisAt (0.3 * 0.5 * twoPi); // the same at every rate
    const auto& at3 = f0 < 0.5 * nyquist ? atHigh : atLow;

    const auto B0 = prototype.magnitudeSquared (0.0) * denominatorAt ({ 1.0, 0.0, 0.0 });
    const auto r0 = prototype.magnitudeSquared (1.0) * denominatorAt (at0) - B0 * at0.p0;
    const auto r3 = prototype.magnitudeSquared (f3 / f0) * denominatorAt (at3) - B0 * at3.p0;
    const auto det = at0.p1 * at3.p2 - at0.p2 * at3.p1;
    const auto B1 = (r0 * at3.p2 - at0.p2 * r3) / det;
    const auto B2 = (at0.p1 * r3 - r0 * at3.p1) / det;

    // Back to coefficients: b0 + b1 + b2 = sqrt B0, b0 - b1 + b2 = sqrt B1, b0 b2 = -B2 / 4,
    // with the larger root as b0 so that the zeros stay inside the unit circle.
    const auto dcSum = std::sqrt (std::max (B0, 0.0));
    const auto nyquistSum = std::sqrt (std::max (B1, 0.0));
    const auto outer = 0.5 * (dcSum + nyquistSum);
    c.b0 = 0.5 * (outer + std::sqrt (std::max (outer * outer + B2, 0.0)));
    c.b1 = 0.5 * (dcSum - nyquistSum);
    c.b2 = c.b0 != 0.0 ? -B2 / (4.0 * c.b0) : 0.0;
    return c;
}

/**
    A second-order filter in the terms of a topology-preserving state-variable
    filter: the integrator gain g and damping k of its poles, and the weights
    of its high-, band- and low-pass outputs that give its zeros, so that
    y = highpass hp + bandpass bp + lowpass lp has the transfer function of
    the section. Needs stable poles.
*/
struct StateVariableForm
{
    double g = 0.0, k = 0.0;
    double highpass = 1.0, bandpass = 0.0, lowpass = 0.0;
};

inline StateVariableForm toStateVariableForm (const SecondOrder& c) noexcept
{
    // The filter's denominator is (1 + g k + g^2) + 2 (g^2 - 1) z^-1 + (1 - g k + g^2) z^-2,
    // its outputs' numerators (1 - z^-1)^2, g (1 - z^-2) and g^2 (1 + z^-1)^2.
    const auto dcSum = 1.0 + c.a1 + c.a2;
    const auto nyquistSum = 1.0 - c.a1 + c.a2;
    StateVariableForm s;
    s.g = std::sqrt (dcSum / nyquistSum);
    s.k = 2.0 * (1.0 - c.a2) / (nyquistSum * s.g);
    const auto scale = 4.0 / nyquistSum; // 1 + g k + g^2
    s.highpass = 0.25 * scale * (c.b0 - c.b1 + c.b2);
    s.bandpass = 0.5 * scale * (c.b0 - c.b2) / s.g;
    s.lowpass = 0.25 * scale * (c.b0 + c.b1 + c.b2) / (s.g * s.g);
    return s;
}

/**
    Coefficient sets tabulated over one parameter (a gain in dB, say) and
    interpolated linearly between neighbouring rows: for sections whose
    coefficients change every sample while a control ramps, where designing
    each set afresh would cost several times what the filter itself does.
    Neighbouring rows are close designs, so the interpolated set is stable
    and within a hundredth of a dB of the design at that value for the
    steps used here. build() allocates; at() does not.
*/
template <size_t Size>
class CoefficientTable
{
public:
    using Row = std::array<double, Size>;

    /** Tabulates design (x) -> Row for x from low to high in steps of step (rounded so that high is a row). */
    template <typename Design>
    void build (double low, double high, double step, Design&& design)
    {
        const auto numSteps = std::max (1, (int) std::ceil ((high - low) / step));
        first = low;
        spacing = (high - low) / numSteps;
        rows.resize ((size_t) numSteps + 1);
        for (int i = 0; i <= numSteps; ++i)
            rows[(size_t) i] = design (low + i * spacing);
    }

    /** The interpolated set at x, clamped to the tabulated range; the table must have been built. */
    [[nodiscard]] Row at (double x) const noexcept
    {
        const auto last = rows.size() - 1;
        const auto position = std::clamp ((x - first) / spacing, 0.0, (double) last);
        const auto index = std::min ((size_t) position, last == 0 ? 0 : last - 1);
        const auto t = position - (double) index;
        const auto& a = rows[index];
        const auto& b = rows[std::min (index + 1, last)];
        Row r;
        for (size_t i = 0; i < Size; ++i)
            r[i] = a[i] + t * (b[i] - a[i]);
        return r;
    }

    [[nodiscard]] bool isBuilt() const noexcept { return ! rows.empty(); }

private:
    double first = 0.0, spacing = 1.0;
    std::vector<Row> rows;
};
} // namespace ferrox::matched
