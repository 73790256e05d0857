#pragma once

#include <cmath>
#include <limits>

namespace ferrox::drive
{
/**
    The single-transistor stage of the Range Booster, solved per sample in
    double precision: the collector current w is found by a fixed number of
    Newton steps (no convergence test) from a start derived from the base
    drive, then the base voltage vb and the collector node vc move on.
    One instance per channel.
*/
struct RangeBoosterStage
{
    static constexpr double thermalVoltage = 0.02585;
    static constexpr double saturationCurrent = 1.0e-14;
    static constexpr double inputBias = 7.862453531598513;
    static constexpr double inputResistance = 12500.0;
    static constexpr double supplyVoltage = 9.0;

    static constexpr int normalIterations = 5;
    static constexpr int highQualityIterations = 15;

    double vb = 8.4;
    double vc = 0.0;
    double G1 = 0.0;
    double G2 = 0.0;

    /** Conductances for the sample rate (formed in single precision, as the circuit values are). */
    void prepare (float sampleRate) noexcept
    {
        G1 = (double) (sampleRate * 4.7e-5f + 0.00025641025f);
        G2 = (double) (sampleRate * 4.7e-5f);
        reset();
    }

    void reset() noexcept
    {
        vb = 8.4;
        vc = 0.0;
    }

    /** One sample through the stage; returns the stage's output. */
    double processSample (double x, int numIterations) noexcept
    {
        constexpr auto Vt = thermalVoltage;
        constexpr auto Is = saturationCurrent;

        const auto u = x + inputBias;
        const auto vcNext = (supplyVoltage - vb) * G1 + vc * G2;
        const auto E = std::exp ((u - vb) / Vt);
        const auto drive = u / inputResistance;

        // A start below the domain of the logarithm (a very large E) would give
        // a NaN that stays in the states for good: start from the smallest
        // positive argument instead; the steps below carry it from there.
        const auto startArgument = 2.0 * (-0.005 * (E - 1.0) + drive / Is) + 1.0;
        auto w = Vt * std::log (std::max (startArgument, std::numeric_limits<double>::min()));

        double F = 0.0, lastA = 0.0;
        for (int i = 0; i < numIterations; ++i)
        {
            lastA = std::exp (w / Vt);
            F = Is * ((E - lastA) - 0.5 * (lastA - 1.0));
            const auto dF = Is * (-38.684719535783366 * lastA - 19.342359767891683 * lastA);
            w -= (drive + vcNext - F) / (1.0e-24 - dF);
        }

        // The base moves by Vt ln (A + 0.5 (A - 1) + F / Is) with F of the last
        // step, which is E + 1.5 (A - lastA). Formed that way, not through F / Is:
        // once the current has collapsed the sum is E beside terms of 0.5, and
        // rounding would walk vb about, or (for a deep negative swing, E below
        // the rounding of 0.5) take the logarithm of 0 or less and poison vb for
        // good. Where even the exact sum is not positive vb stays where it is.
        const auto A = std::exp (w / Vt);
        const auto baseArgument = numIterations > 0 ? E + 1.5 * (A - lastA) : 1.5 * A - 0.5;
        if (baseArgument > 0.0 && std::isfinite (baseArgument))
            vb = u - Vt * std::log (baseArgument);
        vc = vcNext;

        return F * 10000.0 * 1.0e16 - 500000.0 - 1.0;
    }
};
} // namespace ferrox::drive
