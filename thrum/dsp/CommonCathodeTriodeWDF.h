#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "WDFAdaptors.h"
#include "WDFOnePorts.h"
#include "WDFRtype.h"
#include "WDFTriodePorts.h"

/**
    One common-cathode triode gain stage. The circuit supplies its grid input,
    cathode and plate load networks (one-ports it owns); the stage adds the
    tube: the grid-cathode and plate-cathode ports, the three inter-electrode
    capacitances, and the six-port R-type junction that joins everything.

    Junction ports (voltage = first node minus second node):
        0  grid network          ground  -> grid
        1  grid-cathode || Cgk   grid    -> cathode
        2  cathode network       cathode -> ground
        3  plate network         ground  -> plate
        4  Cgp                   grid    -> plate
        5  up: plate-cathode || Cpk, plate -> cathode

    The two tube ports are solved together, as one two-dimensional Newton
    problem, in the sample whose waves they answer: the tree around them is
    linear, so the wave each port receives is an affine function of the two
    waves they reflect, and the grid current reaches the plate law and the
    grid the junction in the same sample. A stage that solved one port after
    the other, with the grid's answer a sample late, would put a one-sample
    delay in the tube's feedback loops (through Cgp, the cathode and the
    plate load): its gain and stability would then depend on the rate.

    N bounds the joint solve to N + 2 Newton steps.

    The caller sets its input source (inside the grid network) before process()
    and reads its output from the plate network after it. Before audio, set the
    tube constants on gk and pk, call gk.propagateImpedanceChange() and
    prepare().
*/
template <typename T, typename GridNetworkType, typename CathodeNetworkType, typename PlateNetworkType, int N>
class CommonCathodeTriodeWDF
{
public:
    /** Scattering matrix of the six-port junction, in closed form from the five down-port resistances. */
    struct ImpedanceCalc
    {
        template <typename RType>
        static void calcImpedance (RType& rtype)
        {
            using ferrox::wdft::IncidentPort;
            using ferrox::wdft::OutgoingPort;

            // Evaluated in double whatever T is: the matrix changes only with
            // component values, and port conductances can span many decades.
            const auto resistances = rtype.getPortResistances();
            const auto R0 = (double) resistances[0];
            const auto R1 = (double) resistances[1];
            const auto R2 = (double) resistances[2];
            const auto R3 = (double) resistances[3];
            const auto R4 = (double) resistances[4];

            // Resistance seen into the plate-cathode port: plate-ground-cathode
            // and plate-grid-cathode paths, bridged through the grid network.
            const auto N5 = ((R0 + R1) * R2 + (R0 + R1 + R2) * R3) * R4 + (R0 * R1 + R1 * R2) * R3 + R0 * R1 * R2;
            const auto D5 = (R0 + R1 + R2) * (R3 + R4) + R0 * R1 + R0 * R2;
            const auto R5 = N5 / D5;

            const std::array<double, 6> G { 1.0 / R0, 1.0 / R1, 1.0 / R2, 1.0 / R3, 1.0 / R4, D5 / N5 };

            // Nodal matrix Y = Q Gd Q^T over the nodes grid (0), cathode (1), plate (2).
            const auto Ygg = G[0] + G[1] + G[4];
            const auto Ykk = G[1] + G[2] + G[5];
            const auto Ypp = G[3] + G[4] + G[5];
            const auto Ygk = -G[1];
            const auto Ygp = -G[4];
            const auto Ykp = -G[5];

            // Its inverse by cofactors (Y is symmetric).
            const auto Cgg = Ykk * Ypp - Ykp * Ykp;
            const auto Cgk = Ykp * Ygp - Ygk * Ypp;
            const auto Cgp = Ygk * Ykp - Ykk * Ygp;
            const auto invDet = 1.0 / (Ygg * Cgg + Ygk * Cgk + Ygp * Cgp);

            const double Z[3][3] {
                { Cgg * invDet, Cgk * invDet, Cgp * invDet },
                { Cgk * invDet, (Ygg * Ypp - Ygp * Ygp) * invDet, (Ygk * Ygp - Ygg * Ykp) * invDet },
                { Cgp * invDet, (Ygk * Ygp - Ygg * Ykp) * invDet, (Ygg * Ykk - Ygk * Ygk) * invDet },
            };

            // Port terminals: first and second node, -1 for ground.
            constexpr int terminals[6][2] { { -1, 0 }, { 0, 1 }, { 1, -1 }, { -1, 2 }, { 0, 2 }, { 2, 1 } };
            const auto z = [&Z] (int n1, int n2) { return (n1 < 0 || n2 < 0) ? 0.0 : Z[n1][n2]; };

            // S (i, j) = 2 q_i^T Y^-1 q_j G_j - delta_ij.
            for (int i = 0; i < 6; ++i)
            {
                for (int j = 0; j < 6; ++j)
                {
                    const auto [fi, si] = terminals[i];
                    const auto [fj, sj] = terminals[j];
                    const auto transfer = z (fi, fj) - z (fi, sj) - z (si, fj) + z (si, sj);
                    rtype.S.set (OutgoingPort { i }, IncidentPort { j }, (T) (2.0 * transfer * G[(size_t) j] - (i == j ? 1.0 : 0.0)));
                }
            }

            rtype.wdf.R = (T) R5;
        }
    };

    CommonCathodeTriodeWDF (GridNetworkType& gridNetwork, CathodeNetworkType& cathodeNetwork, PlateNetworkType& plateNetwork)
        : rtype (gridNetwork, gkParallel, cathodeNetwork, plateNetwork, cgp)
    {
    }

    /** Re-discretises the three tube capacitances (clearing their states) for the rate. */
    void prepare (T sampleRate)
    {
        cgk.prepare (sampleRate);
        cgp.prepare (sampleRate);
        cpk.prepare (sampleRate);
    }

    /** One sample through the stage. */
    inline void process() noexcept
    {
        using ferrox::wdft::IncidentPort;
        using ferrox::wdft::OutgoingPort;

        // The waves up the tree with the grid port answering its last solve: the start of this one.
        const auto startGrid = gk.wdf.b;
        const auto upAtStart = pkParallel.reflected();

        // How the waves the ports receive follow the grid's and the plate's reflections (bg, bp):
        //     plate: ap = plate0 + plateFromGrid bg
        //     grid:  ag = grid0 + gridFromGrid bg + gridFromPlate bp
        // through the grid's parallel adaptor (rhoG), the junction and the plate's parallel adaptor (rhoP).
        const auto rhoG = gk.wdf.G * gkParallel.wdf.R;
        const auto rhoP = rtype.wdf.G * pkParallel.wdf.R;
        const auto sUpGrid = rtype.S.get (OutgoingPort { 5 }, IncidentPort { 1 });
        const auto sGridGrid = rtype.S.get (OutgoingPort { 1 }, IncidentPort { 1 });
        const auto sGridUp = rtype.S.get (OutgoingPort { 1 }, IncidentPort { 5 });

        const auto plateFromGrid = rhoP * sUpGrid * rhoG;
        const auto plate0 = upAtStart - plateFromGrid * startGrid;
        const auto gridLoop = rhoG * (sGridGrid - sGridUp * ((T) 1 - rhoP) * sUpGrid + (T) 1);
        const auto gridFromGrid = gridLoop - (T) 1;
        const auto gridFromPlate = sGridUp;
        const auto grid0 = rtype.gatheredRow (OutgoingPort { 1 }) + sGridUp * ((T) 1 - rhoP) * (cpk.wdf.b - rtype.wdf.b)
                           + gkParallel.wdf.b - gridLoop * startGrid;

        // The grid law (as the grid port states it) and the plate law (as the plate port does), solved together.
        const auto kG = gk.scaledConductance;
        const auto halfCg = gk.halfGridSlope;
        const auto Gg = gk.wdf.G;
        const auto pc = pk.plateCoefficient;
        const auto gc = pk.gridCoefficient;
        const auto Kk = pk.cathodeCurrentScale;
        const auto halfG = (T) 1 / ((T) 2 * pk.wdf.R);

        // Newton's method on both laws from (bg, bp). It stops at a full step below 1e-4 in float, whose waves of some
        // hundred volts hold no finer step, and below 1e-9 in double, where a 1e-4 stop leaves a sawtooth of that size
        // on the waves that a stage's gain makes audible; the approximate exponentials do not always let a double solve
        // get that close, so it counts as converged when its last full step was below 1e-4. A step
        // that would raise an exponential's argument by more than maxRise (a factor of e^maxRise, 400) is shortened to
        // that rise, as circuit simulators limit a junction's voltage step: far from the answer, the full step of
        // these steep laws overshoots into the clamped exponentials and the solve wanders off.
        const auto solveJointly = [&] (T& bg, T& bp) noexcept
        {
            constexpr auto maxRise = (T) 6;
            constexpr auto converged = (T) 1.0e-4;
            constexpr auto tolerance = std::is_same_v<T, float> ? converged : (T) 1.0e-9;
            auto lastStep = std::numeric_limits<T>::infinity();
            for (int iteration = 0; iteration < N + 2; ++iteration)
            {
                const auto ag = grid0 + gridFromGrid * bg + gridFromPlate * bp;
                const auto ap = plate0 + plateFromGrid * bg;
                const auto vg = (ag + bg) / (T) 2;
                const auto ig = (ag - bg) * Gg / (T) 2;

                const auto argG0 = kG * (ag - bg) - gk.gridOffset;
                const auto argG1 = halfCg * (ag + bg);
                const auto argP0 = pc * (ap + bp) + gc * vg;
                const auto argP1 = Kk * ((ap - bp) * halfG + ig);
                const auto [g0, g1] = ferrox::wdft::expApproxPair (argG0, argG1);
                const auto [p0, p1] = ferrox::wdft::expApproxPair (argP0, argP1);

                const auto gridResidual = g0 - g1 - (T) 1;
                const auto plateResidual = p1 - p0 - (T) 1;

                // The arguments' slopes against bg and bp.
                const auto dG0 = std::pair<T, T> { kG * (gridFromGrid - (T) 1), kG * gridFromPlate };
                const auto dG1 = std::pair<T, T> { halfCg * (gridFromGrid + (T) 1), halfCg * gridFromPlate };
                const auto dP0 = std::pair<T, T> { pc * plateFromGrid + gc * (gridFromGrid + (T) 1) / (T) 2, pc + gc * gridFromPlate / (T) 2 };
                const auto dP1 = std::pair<T, T> { Kk * (plateFromGrid * halfG + Gg * (gridFromGrid - (T) 1) / (T) 2),
                                                   Kk * (Gg * gridFromPlate / (T) 2 - halfG) };

                const auto dGridDbg = g0 * dG0.first - g1 * dG1.first;
                const auto dGridDbp = g0 * dG0.second - g1 * dG1.second;
                const auto dPlateDbg = p1 * dP1.first - p0 * dP0.first;
                const auto dPlateDbp = p1 * dP1.second - p0 * dP0.second;

                const auto invDet = (T) 1 / (dGridDbg * dPlateDbp - dGridDbp * dPlateDbg);
                const auto stepG = (gridResidual * dPlateDbp - dGridDbp * plateResidual) * invDet;
                const auto stepP = (dGridDbg * plateResidual - dPlateDbg * gridResidual) * invDet;

                auto scale = (T) 1;
                const auto limit = [&] (T argument, std::pair<T, T> slope) {
                    const auto rise = -(slope.first * stepG + slope.second * stepP);
                    if (rise > maxRise && argument + rise > maxRise)
                        scale = std::min (scale, maxRise / rise);
                };
                limit (argG0, dG0);
                limit (argG1, dG1);
                limit (argP0, dP0);
                limit (argP1, dP1);

                bg -= scale * stepG;
                bp -= scale * stepP;
                lastStep = scale == (T) 1 ? std::max (std::abs (stepG), std::abs (stepP)) : std::numeric_limits<T>::infinity();
                if (lastStep <= tolerance)
                    break;
            }
            return lastStep <= converged && std::isfinite (bg) && std::isfinite (bp);
        };

        // Each port alone, by its own Newton solve from a start that always converges: the grid in the wave
        // its last answer and the plate's bring it, then the plate with the grid's answer.
        const auto solveInTurn = [&] (T& bg, T& bp) noexcept
        {
            const auto ag = grid0 + gridFromGrid * startGrid + gridFromPlate * pk.wdf.b;
            bg = ferrox::wdft::solveNewton<N + 2> (-std::abs (ag), [&] (T b) {
                const auto [g0, g1] = ferrox::wdft::expApproxPair (kG * (ag - b) - gk.gridOffset, halfCg * (ag + b));
                return std::pair<T, T> { g0 - g1 - (T) 1, -kG * g0 - halfCg * g1 };
            });
            const auto vg = (ag + bg) / (T) 2;
            const auto ig = (ag - bg) * Gg / (T) 2;
            const auto ap = plate0 + plateFromGrid * bg;
            bp = ferrox::wdft::solveNewton<N + 2> (-std::abs (ap), [&] (T b) {
                const auto [p0, p1] = ferrox::wdft::expApproxPair (pc * (ap + b) + gc * vg, Kk * ((ap - b) * halfG + ig));
                return std::pair<T, T> { p1 - p0 - (T) 1, -pc * p0 - Kk * halfG * p1 };
            });
        };

        // From the last answers, which playing keeps close. A jump far from them (a hard transient, waves
        // beyond any playing with the exponentials clamped) can leave the joint step unconverged: it then
        // starts again from the ports solved in turn, and keeps that answer if it does not converge.
        auto bg = startGrid;
        auto bp = pk.wdf.b;
        if (! solveJointly (bg, bp))
        {
            solveInTurn (bg, bp);
            auto jointG = bg;
            auto jointP = bp;
            if (solveJointly (jointG, jointP))
            {
                bg = jointG;
                bp = jointP;
            }
        }

        // The tree's waves again with the grid's answer, then both answers down.
        gk.wdf.b = bg;
        pk.wdf.a = pkParallel.reflected();
        pk.wdf.b = bp;
        pkParallel.incident (bp);
    }

    using GridPort = ferrox::wdft::GridCathodePort<T, N, false>;
    using GridParallel = ferrox::wdft::WDFParallelT<T, GridPort, ferrox::wdft::CapacitorT<T>>;
    using Junction = ferrox::wdft::LinearRtypeAdaptor<T, 5, ImpedanceCalc, GridNetworkType, GridParallel, CathodeNetworkType, PlateNetworkType, ferrox::wdft::CapacitorT<T>>;
    using PlateParallel = ferrox::wdft::WDFParallelT<T, Junction, ferrox::wdft::CapacitorT<T>>;

    GridPort gk;
    ferrox::wdft::CapacitorT<T> cgk { (T) 2.3e-12 };
    GridParallel gkParallel { gk, cgk };
    ferrox::wdft::CapacitorT<T> cgp { (T) 2.4e-12 };
    Junction rtype;
    ferrox::wdft::CapacitorT<T> cpk { (T) 9.0e-13 };
    PlateParallel pkParallel { rtype, cpk };
    ferrox::wdft::PlateCathodePort<T, PlateParallel> pk { gk.wdf, pkParallel };
};
