#pragma once

#include <cmath>
#include <utility>

#include "WDFBase.h"
#include "WDFOmega.h"

/**
    The two nonlinear ports of a triode: grid-cathode and plate-cathode. Both
    laws are smooth exponentials (softplus currents), solved per sample for the
    reflected wave by a few Newton steps with the fast exponential; the two
    exponentials of a step share one vector evaluation.
*/
namespace ferrox::wdft
{
/**
    Newton iteration for the reflected wave b of a nonlinear port: from start,
    b -= f (b) / f' (b) while the step exceeds 1e-4, at most maxIterations
    times; after the last step b is used as it is. residual (b) returns the
    pair (f, f').
*/
template <int maxIterations, typename T, typename ResidualFunction>
inline T solveNewton (T start, ResidualFunction&& residual) noexcept
{
    auto b = start;
    auto step = (T) 1000;

    for (int iteration = 0; iteration < maxIterations && std::abs (step) > (T) 1.0e-4; ++iteration)
    {
        const auto [f, derivative] = residual (b);
        step = f / derivative;
        b -= step;
    }

    return b;
}

/** Both exponentials of one Newton step, as two lanes of one vector computation. */
template <typename T>
inline std::pair<T, T> expApproxPair (T first, T second) noexcept
{
    const auto e = ferrox::Omega::expApprox (ferrox::Omega::makePair (first, second));
    return { e.get (0), e.get (1) };
}

//==============================================================================
/**
    Grid-cathode junction of a triode: i = (ln (1 + exp (Cg v)) + offset) / (2 Kh).
    Its port resistance is matched to the slope of that law at the operating
    voltage V0, which keeps the Newton solve short around the bias point.
    Solves at most N + 2 Newton steps per sample. With SolvesOnIncident false
    the port only takes its incident wave: a stage that solves the grid
    together with the plate sets the reflected wave itself.
*/
template <typename T, int N, bool SolvesOnIncident = true>
class GridCathodePort final : public BaseWDF
{
public:
    GridCathodePort() { calcImpedance(); }

    void calcImpedance() override
    {
        const auto e = std::exp (gridSlope * operatingVoltage);
        wdf.G = maxConductance * e / (e + (T) 1);
        wdf.R = (T) 1 / wdf.G;
        scaledConductance = currentScale / wdf.R;
    }

    inline void incident (T x) noexcept
    {
        wdf.a = x;
        if constexpr (! SolvesOnIncident)
            return;
        const auto a = x;

        wdf.b = solveNewton<N + 2> (-std::abs (a), [this, a] (T b) {
            const auto [e0, e1] = expApproxPair (scaledConductance * (a - b) - gridOffset, halfGridSlope * (a + b));
            return std::pair<T, T> { e0 - e1 - (T) 1, -scaledConductance * e0 - halfGridSlope * e1 };
        });
    }

    /** The wave of the last solve. */
    inline T reflected() const noexcept { return wdf.b; }

    WDFMembers<T> wdf;

    T operatingVoltage = (T) 0; // V0
    T gridSlope = (T) 11.99; // Cg, 1/V
    T maxConductance = (T) 0.003263; // Gm = Cg / (2 Kh)
    T gridOffset = (T) 3.917e-8;
    T halfGridSlope = (T) 5.995; // Cg / 2
    T currentScale = (T) 1837.2663193380326; // Kh = Cg / (2 Gm)
    T scaledConductance {}; // Kh G
};

//==============================================================================
/**
    Plate-cathode junction of a triode, the root of the stage:
        ip + ig = ln (1 + exp (cg (vg + vp / mu))) / Kk
    with the grid voltage and current taken from the grid port's last solve
    (a stage that solves both ports together sets its waves itself).
    Its port resistance is that of the element below (matched), so it adds no
    reflection of its own.
*/
template <typename T, typename NextType>
class PlateCathodePort final : public BaseWDF
{
public:
    PlateCathodePort (const WDFMembers<T>& gridPortWaves, NextType& n) : gridPort (gridPortWaves), next (n)
    {
        next.connectToParent (this);
        calcImpedance();
    }

    /** Matches the element below; G is not used by the solve and keeps its value. */
    void calcImpedance() override { wdf.R = next.wdf.R; }

    /** Solves the plate law for b with at most N + 2 Newton steps. */
    template <int N>
    inline void incident (T x) noexcept
    {
        wdf.a = x;
        const auto a = x;

        const auto vg = (gridPort.a + gridPort.b) / (T) 2;
        const auto ig = (gridPort.a - gridPort.b) * gridPort.G / (T) 2;
        scaleOverTwoR = cathodeCurrentScale / ((T) 2 * wdf.R);

        wdf.b = solveNewton<N + 2> (-std::abs (a), [this, a, vg, ig] (T b) {
            const auto [e0, e1] = expApproxPair (plateCoefficient * (a + b) + gridCoefficient * vg,
                                                 cathodeCurrentScale * ((a - b) / ((T) 2 * wdf.R) + ig));
            return std::pair<T, T> { e1 - e0 - (T) 1, -plateCoefficient * e0 - scaleOverTwoR * e1 };
        });
    }

    inline T reflected() const noexcept { return wdf.b; }

    WDFMembers<T> wdf;

    const WDFMembers<T>& gridPort; // the grid-cathode port's waves
    NextType& next;

    T gridCoefficient = (T) 4.56; // cg, 1/V
    T plateCoefficient = (T) 0.026237054085155347; // cg / (2 mu), mu = 86.9
    T scaleOverTwoR {}; // Kk / (2 R)
    T cathodeCurrentScale = (T) 3326.0393873085336; // Kk
};
} // namespace ferrox::wdft
