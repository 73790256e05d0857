#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ferrox::drive
{
/**
    One channel of the opto-coupled clipping drive: a biased non-inverting
    op-amp stage (clipped to its 0 V and 9 V rails) whose feedback resistance
    is the optical cell in parallel with R5 and the drive pot, into R8 and C10
    and a pair of anti-parallel diodes to ground. The diode voltage is the
    output. Every capacitor is a trapezoidal companion model; single precision
    except inside the diode solve.
*/
struct PandoraCircuit
{
    // Component values, ohms and farads.
    float R4 = 43000.0f;
    float R6 = 47.0f;
    float R7 = 560.0f;
    float R8 = 1100.0f;
    float R5 = 240.0f;
    float C5 = 1.0e-9f;
    float C6 = 1.0e-10f;
    float C8 = 4.7e-6f;
    float C9 = 2.2e-6f;
    float C10 = 4.7e-6f;

    float fs = 0.0f;

    // Derived terms, with K = 2 fs and g = K C for every capacitor.
    float g5 = 0.0f, h4 = 0.0f;
    float g6 = 0.0f;
    float g8 = 0.0f, invG8 = 0.0f, h7 = 0.0f;
    float g9 = 0.0f, invG9 = 0.0f, h6 = 0.0f;
    float g10 = 0.0f, h8 = 0.0f;

    // s0 to s4: history currents of C5, C6, C8, C9 and C10; s5: the diode voltage of the sample before.
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, s5 = 0.0f;

    /** Diode pair: i (v) = isTwice sinh (k v). */
    static constexpr float isTwice = 8.704e-9f;
    static constexpr float k = 20.17919f;
    static constexpr float isTwiceK = 1.7563967e-7f;

    /** The cell's resistance at a level in [0, 1]: 100 ohms lit to 600 kohms dark. */
    static float cellResistance (float level) noexcept { return level * level * 599900.0f + 100.0f; }

    /** Recomputes the derived terms from the component values at the present rate; the states stay. */
    void updateDerivedTerms() noexcept
    {
        const auto K = 2.0f * fs;
        g5 = K * C5;
        h4 = 1.0f / (g5 * R4 + 1.0f);
        g6 = K * C6;
        g8 = K * C8;
        invG8 = 1.0f / g8;
        h7 = 1.0f / (g8 * R7 + 1.0f);
        g9 = K * C9;
        invG9 = 1.0f / g9;
        h6 = 1.0f / (g9 * R6 + 1.0f);
        g10 = K * C10;
        h8 = 1.0f / (g10 * R8 + 1.0f);
    }

    /** The op-amp's bias, volts: the input rides on it, between rails at 0 V and 9 V. */
    static constexpr float biasVoltage = 4.5f;

    /** Sets the rate, recomputes the derived terms and discharges every capacitor. */
    void prepare (float sampleRate) noexcept
    {
        fs = sampleRate;
        updateDerivedTerms();
        s0 = s1 = s2 = s3 = s4 = s5 = 0.0f;
    }

    /**
        Puts the capacitors at the charge the bias gives them on silence: C5 and
        the inverting leg's C8 and C9 at the bias, C10 holding the op-amp's
        output (the bias) against 0 V across the diodes, no current anywhere.
        Charging C10 from empty, the diodes' current falls off as their
        voltage does, and near 0 V their resistance is megohms: the diode
        voltage would creep towards 0 for seconds.
    */
    void presetBiasPoint() noexcept
    {
        s0 = g5 * biasVoltage;
        s1 = 0.0f;
        s2 = g8 * biasVoltage;
        s3 = g9 * biasVoltage;
        s4 = g10 * biasVoltage;
        s5 = 0.0f;
    }

    /**
        e^u as 2^t in double precision, t = u log2 e held in [-1022, 1023] so
        the exponent field stays valid: a quintic in the fraction times a power
        of two made from the exponent bits.
    */
    static double exponential (float u) noexcept
    {
        const auto t = std::clamp ((double) u * 1.4426950408889634, -1022.0, 1023.0);
        const auto n = std::floor (t);
        const auto r = t - n;
        const auto fraction = 1.0 + r * (0.693152270576 + r * (0.240156326598 + r * (0.0558229130202 + r * (0.00899009909264 + r * 0.00187839071291))));

        const auto bits = (std::uint64_t) ((std::int64_t) n + 1023) << 52;
        double powerOfTwo;
        std::memcpy (&powerOfTwo, &bits, sizeof (powerOfTwo));
        return fraction * powerOfTwo;
    }

    /**
        The diode voltage for the op-amp output vo: Newton's method from the
        voltage of the sample before, at most 10 updates, ending after the
        first one of 1 mV or less.

        Where the op-amp output jumps (between its rails, say) the first
        update lands volts away, and from there each update in the diodes'
        exponential region moves only about 1 / k: 10 updates would end far
        from the answer and leave C10 charged to it. So once an update is
        larger than that, the iterates are kept inside the interval that must
        hold the answer: between 0 and asinh (c / isTwice) / k, where c is the
        drive that the linear part gives the diodes at 0 V (there the diode
        current alone would balance it). Newton's method on the convex side of
        the answer then closes in without overshoot.
    */
    float solveDiode (float vo) const noexcept
    {
        constexpr int maxUpdates = 10;
        constexpr float stepTolerance = 0.001f;
        constexpr float freeStepLimit = 1.0f / k;

        const auto linearSlope = (double) (g10 * h8);
        auto v = s5;
        auto bounded = false;
        float lowest = 0.0f, highest = 0.0f;
        for (int update = 0; update < maxUpdates; ++update)
        {
            const auto kv = k * v;
            const auto linear = h8 * ((v - vo) * g10 + s4);

            const auto e = exponential (kv);
            const auto halfE = 0.5 * e;
            const auto halfInverse = 0.5 / e;
            const auto f = (double) isTwice * (halfE - halfInverse) + (double) linear;
            const auto fPrime = (double) isTwiceK * (halfE + halfInverse) + linearSlope;

            const auto step = (float) (f / fPrime);
            v -= step;
            if (std::abs (step) <= stepTolerance)
                break;

            if (std::abs (step) > freeStepLimit)
            {
                if (! bounded)
                {
                    const auto drive = (double) h8 * ((double) vo * (double) g10 - (double) s4);
                    const auto bound = (float) (std::asinh (drive / (double) isTwice) / (double) k);
                    lowest = std::min (0.0f, bound);
                    highest = std::max (0.0f, bound);
                    bounded = true;
                }
                v = std::clamp (v, lowest, highest);
            }
        }
        return v;
    }

    /**
        One sample: x the input, level the cell's level in [0, 1], driveOhms
        the drive pot's resistance; forbidden leaves the cell alone in the
        feedback path.
    */
    float processSample (float x, float level, float driveOhms, bool forbidden) noexcept
    {
        const auto rCell = cellResistance (level);
        const auto rFixed = R5 + driveOhms;
        const auto rx = forbidden ? rCell : rFixed * rCell / (rFixed + rCell);

        const auto vc = std::clamp (x + biasVoltage, 0.0f, 9.0f);
        const auto vA = h4 * (R4 * s0 + vc);

        const auto i8 = h7 * (g8 * vA - s2);
        const auto i9 = h6 * (g9 * vA - s3);
        const auto j = rx * (s1 + i8 + i9) * (1.0f / (g6 * rx + 1.0f));
        const auto vo = std::clamp (vA + j, 0.0f, 9.0f);

        const auto v = solveDiode (vo);

        s0 = 2.0f * g5 * vA - s0;
        s1 = 2.0f * g6 * j - s1;
        s2 = s2 + 2.0f * i8;
        s3 = s3 + 2.0f * i9;
        s4 = 2.0f * g10 * h8 * (vo - v + R8 * s4) - s4;
        s5 = v;
        return v;
    }
};
} // namespace ferrox::drive
