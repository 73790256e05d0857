#pragma once

#include <algorithm>
#include <cmath>

namespace ferrox::drive
{
/**
    The clipping stage of the opto-coupled overdrive, one channel: a
    non-inverting op-amp on a 4.5 V bias whose feedback network is the
    cell's resistor, 51 pF and two anti-parallel diodes, with 47 nF in series
    with the voice resistor from the inverting input to ground and a 1 uF
    coupling capacitor with 10 kOhm to the bias at the input.

    The capacitors are trapezoidal companion models; the diode voltage is
    found per sample by a safeguarded Newton iteration. Everything runs in
    double precision: near 0 V the diodes' slope is tiny, and a plain single
    precision Newton step from there jumps by volts, overflows sinh and cosh
    and leaves NaN in the carried states.
*/
struct OpScreamStage
{
    static constexpr double bias = 4.5; // volts
    static constexpr double inputScale = 0.2; // volts per unit of the input
    static constexpr double biasResistance = 10000.0; // ohms, input node to the bias
    static constexpr double diodeCurrent = 8.704e-9; // amperes, 2 Is of the pair
    static constexpr double diodeSlope = 20.17919; // 1 / (n Vt), per volt
    static constexpr double diodeCurrentSlope = 1.7563967e-7; // diodeCurrent * diodeSlope

    static constexpr int maxUpdates = 10;
    static constexpr double stepTolerance = 0.001; // volts
    static constexpr double warmUpDamping = 0.01;

    double fs = 0.0;
    double G1 = 0.0; // 1 uF
    double K1 = 0.0;
    double s1 = 0.0;
    double G2 = 0.0; // 47 nF
    double invG2 = 0.0;
    double s2 = 0.0;
    double G3 = 0.0; // 51 pF
    double s3 = 0.0;
    double Vd = 0.0; // the diode voltage of the previous sample

    /** The longest time constant of the voice leg, in seconds: the 47 nF capacitor through the largest voice resistor. */
    static constexpr double voiceLegTimeConstant = 11000.0 * 4.7e-8;

    /** Sets the capacitors' conductances for the rate and empties them (resetToBias charges them). */
    void prepare (float sampleRate) noexcept
    {
        fs = (double) sampleRate;
        G1 = 1.0e-6 * 2.0 * fs;
        K1 = 1.0 / (biasResistance * G1 + 1.0);
        G2 = 4.7e-8 * 2.0 * fs;
        invG2 = 1.0 / G2;
        G3 = 5.1e-11 * 2.0 * fs;
        s1 = s2 = s3 = Vd = 0.0;
    }

    /** The settled state on silence: the 47 nF capacitor charged to the bias, no current anywhere. */
    void resetToBias() noexcept
    {
        s1 = 0.0;
        s2 = bias * G2;
        s3 = 0.0;
        Vd = 0.0;
    }

    /** The cell's feedback conductance for a distortion setting and a cell level (both 0 to 1). */
    static double feedbackConductance (double distortion, double level) noexcept
    {
        const auto r = std::sqrt (0.5 * distortion + 2.0 * level);
        return 1.0 / (550000.0 * r + 25000.0);
    }

    /** The resistor in series with the 47 nF capacitor: 11 kOhm at voice 0, 1 kOhm at voice 1. */
    static double voiceResistance (double voice) noexcept { return (1.0 - voice * voice) * 10000.0 + 1000.0; }

    /**
        The diode voltage v with diodeCurrent sinh (diodeSlope v) + G v = J,
        from the start value, by Newton updates (each scaled by damping)
        inside a bracket of the root. The residual rises with v, so the root
        has the sign of J, and the diodes alone or G alone would carry J at a
        larger magnitude: that is the first bracket. On the root's outer side
        (away from 0) the residual bends away from the axis, so Newton
        descends onto the root without overshooting; from the inner side,
        where the diodes' slope can be tiny, a step lands beyond the root, at
        most at the bracket's outer end. An update that would still leave the
        bracket bisects it. Ends after an update of at most stepTolerance, or
        after maxUpdates.
    */
    static double solveDiodeVoltage (double J, double G, double start, double damping = 1.0) noexcept
    {
        const auto magnitude = std::abs (J);
        const auto bound = std::min (magnitude / G, std::asinh (magnitude / diodeCurrent) / diodeSlope);
        auto lo = J < 0.0 ? -bound : 0.0;
        auto hi = J < 0.0 ? 0.0 : bound;

        auto v = std::clamp (start, lo, hi);
        for (int update = 0; update < maxUpdates; ++update)
        {
            // sinh and cosh from one exponential.
            const auto e = std::exp (diodeSlope * v);
            const auto eInv = 1.0 / e;
            const auto F = 0.5 * diodeCurrent * (e - eInv) + G * v - J;
            const auto dF = 0.5 * diodeCurrentSlope * (e + eInv) + G;
            if (F > 0.0)
                hi = v;
            else
                lo = v;

            const auto inside = J > 0.0 ? F < 0.0 : F > 0.0;
            auto next = v - damping * (F / dF);
            if (inside)
                next = std::clamp (next, lo, hi);
            else if (! (next >= lo && next <= hi))
                next = 0.5 * (lo + hi);

            const auto step = v - next;
            v = next;
            if (std::abs (step) <= stepTolerance)
                break;
        }
        return v;
    }

    /**
        One sample: the input x (in units of the plug-in's signal), the
        distortion and voice settings and the cell level L, all 0 to 1.
        Returns the output, less the bias. A non-finite input or state puts
        the stage back at its bias point and gives 0.
    */
    double processSample (double x, double distortion, double voice, double L, bool warmingUp) noexcept
    {
        const auto GL = feedbackConductance (distortion, L);
        const auto Vin = inputScale * x + bias;
        const auto V1 = (G1 * biasResistance * Vin - biasResistance * s1 + bias) * K1;
        const auto I = (G2 * V1 - s2) / (voiceResistance (voice) * G2 + 1.0);

        Vd = solveDiodeVoltage (s3 + I, GL + G3, Vd, warmingUp ? warmUpDamping : 1.0);

        s1 = 2.0 * G1 * (Vin - V1) - s1;
        s2 = 2.0 * G2 * ((I + s2) * invG2) - s2;
        s3 = 2.0 * G3 * Vd - s3;

        const auto y = V1 + Vd - bias;
        if (! std::isfinite (y) || ! std::isfinite (s1) || ! std::isfinite (s2) || ! std::isfinite (s3))
        {
            resetToBias();
            return 0.0;
        }
        return y;
    }
};
} // namespace ferrox::drive
