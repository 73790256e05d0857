#pragma once

#include <array>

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

    N bounds each Newton solve to N + 2 steps.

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
        pkParallel.reflected();
        pk.template incident<N> (pkParallel.wdf.b);
        pkParallel.incident (pk.reflected());
    }

    using GridPort = ferrox::wdft::GridCathodePort<T, N>;
    using GridParallel = ferrox::wdft::WDFParallelT<T, GridPort, ferrox::wdft::CapacitorT<T>>;
    using Junction = ferrox::wdft::RtypeAdaptor<T, 5, ImpedanceCalc, GridNetworkType, GridParallel, CathodeNetworkType, PlateNetworkType, ferrox::wdft::CapacitorT<T>>;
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
