#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <xsimd/xsimd.hpp>

#include <cmath>

namespace ferrox::drive
{
/**
    The Jiles-Atherton model of magnetic hysteresis, in double precision, with
    both channels in the two lanes of one SSE2 vector. The input is the field
    H, the output the magnetisation M. Each sample solves the trapezoidal step
    of dM/dt by four Newton iterations; H's derivative comes from the alpha
    transform of the field.

    Saturation, drive and width set the saturation magnetisation Ms, the shape
    a and the reversibility c; the pinning k and the coupling alpha are fixed.
*/
struct HysteresisState
{
    using Lanes = xsimd::batch<double, xsimd::sse2>;

    static constexpr double alpha = 1.6e-3;
    static constexpr double k = 0.47875;
    static constexpr int numNewtonSteps = 4;

    /** Clears the lanes' memory and stores the rate; the smoothers jump to these values. */
    void prepare (double sampleRate, float drive, float sat, float width)
    {
        fs = sampleRate;
        T = 1.0 / fs;
        Talpha = T / 1.9;
        M1 = H1 = Hd1 = Lanes (0.0);

        const auto rampLength = (int) std::floor (0.01 * fs);
        for (auto* s : { &driveSmooth, &satSmooth, &widthSmooth })
            s->reset (rampLength);
        driveSmooth.setCurrentAndTargetValue (drive);
        satSmooth.setCurrentAndTargetValue (sat);
        widthSmooth.setCurrentAndTargetValue (width);
    }

    /** Ms = 0.5 + 1.5 (1 - sat), a = Ms / (0.01 + 6 drive), c = sqrt (1 - width) - 0.01, and their products. */
    void setCoefficients (double drive, double sat, double width) noexcept
    {
        Ms = 0.5 + 1.5 * (1.0 - sat);
        a = Ms / (0.01 + 6.0 * drive);
        c = std::sqrt (1.0 - width) - 0.01;
        nc = 1.0 - c;
        MsOverA = Ms / a;
        alphaMsOverA = alpha * MsOverA;
        cMsOverA = c * MsOverA;
        alphaCMsOverA = alpha * cMsOverA;
        alphaCMsOverA2 = alphaCMsOverA / a;
        alpha2CMsOverA2 = alpha * alphaCMsOverA2;
    }

    /** dM/dt at (M, H, Hd) and its derivative with respect to M. */
    struct Derivative
    {
        Lanes value;
        Lanes slope;
    };

    Derivative dMdt (Lanes M, Lanes H, Lanes Hd) const noexcept
    {
        const auto one = Lanes (1.0);
        const auto Q = (H + Lanes (alpha) * M) / Lanes (a);
        const auto coth = one / xsimd::tanh (Q);
        const auto nearZero = xsimd::abs (Q) < Lanes (0.001);

        // The Langevin function and its first two derivatives; near 0 their series.
        const auto L = xsimd::select (nearZero, Q / Lanes (3.0), coth - one / Q);
        const auto L1 = xsimd::select (nearZero, Lanes (1.0 / 3.0), one / (Q * Q) - coth * coth + one);
        const auto L2 =
            xsimd::select (nearZero, Lanes (-0.13333333333333333) * Q, Lanes (2.0) * coth * (coth * coth - one) - Lanes (2.0) / (Q * Q * Q));

        const auto Mdiff = Lanes (Ms) * L - M;
        const auto delta = xsimd::select (Hd >= Lanes (0.0), one, -one);
        const auto signOfMdiff = xsimd::select (Mdiff > Lanes (0.0), one, xsimd::select (Mdiff < Lanes (0.0), -one, Lanes (0.0)));
        const auto deltaM = xsimd::select (signOfMdiff == delta, one, Lanes (0.0));

        const auto kap1 = Lanes (nc) * deltaM;
        const auto f1Denom = Lanes (nc * k) * delta - Lanes (alpha) * Mdiff;
        const auto f1 = kap1 * Mdiff / f1Denom;
        const auto f2 = L1 * Lanes (cMsOverA);
        const auto f3 = one - L1 * Lanes (alphaCMsOverA);
        const auto value = Hd * (f1 + f2) / f3;

        const auto Mdiff2 = L1 * Lanes (alphaMsOverA) - one;
        const auto f1d = kap1 * (Mdiff2 / f1Denom + Mdiff * Lanes (alpha) * Mdiff2 / (f1Denom * f1Denom));
        const auto f2d = L2 * Lanes (alphaCMsOverA2);
        const auto f3d = -L2 * Lanes (alpha2CMsOverA2);
        const auto slope = Hd * (f1d + f2d) / f3 - value * f3d / f3;

        return { value, slope };
    }

    /** The trapezoidal step from (M1, H1, Hd1) to the new field: four Newton iterations, no convergence test. */
    Lanes process (Lanes prevM, Lanes H, Lanes Hd) const noexcept
    {
        const auto last = dMdt (prevM, H1, Hd1).value;
        auto M = prevM;
        for (int i = 0; i < numNewtonSteps; ++i)
        {
            const auto g = dMdt (M, H, Hd);
            M = M - (M - prevM - Lanes (Talpha) * (g.value + last)) / (Lanes (1.0) - Lanes (Talpha) * g.slope);
        }
        return M;
    }

    /**
        One sample of both lanes: the magnetisation for the field H. A lane
        whose result is not finite or beyond the limit on either side gives 0
        and forgets its field derivative, so it restarts from rest.
    */
    Lanes processSample (Lanes H) noexcept
    {
        auto Hd = Lanes (1.75 * fs) * (H - H1) - Lanes (0.75) * Hd1;
        auto M = process (M1, H, Hd);

        // NaN fails every comparison, so "not below the limit" catches it with the infinities.
        const auto runaway = ! (xsimd::abs (M) <= Lanes (limit));
        M = xsimd::select (runaway, Lanes (0.0), M);
        Hd = xsimd::select (runaway, Lanes (0.0), Hd);

        M1 = M;
        H1 = H;
        Hd1 = Hd;
        return M;
    }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmooth, satSmooth, widthSmooth;

    double fs = 48000.0;
    double T = 1.0 / 48000.0;
    double Talpha = 1.0 / (48000.0 * 1.9);
    double limit = 20.0;

    Lanes M1 = Lanes (0.0), H1 = Lanes (0.0), Hd1 = Lanes (0.0);

    // The model until the first block derives it from the controls.
    double Ms = 1.0;
    double a = 0.25;
    double c = 0.17;
    double nc = 0.83;
    double MsOverA = 4.0;
    double alphaMsOverA = 0.0064;
    double cMsOverA = 0.68;
    double alphaCMsOverA = 0.001088;
    double alphaCMsOverA2 = 0.004352;
    double alpha2CMsOverA2 = 6.9632e-06;
};
} // namespace ferrox::drive
