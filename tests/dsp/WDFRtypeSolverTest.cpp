/*
 * Checks deriveRtypeScattering, which turns a junction's topology and port resistances into a
 * scattering matrix and an up-port resistance, against plain nodal analysis in double. One bridge
 * is described by nodes and by loops, and both forms must agree with the reference, first on
 * random resistances, then with some arms at zero ohms. The last test puts the loop form into a
 * circuit and counts how often the junction is recomputed inside and after a
 * DeferredImpedanceScope.
 */
#include <gtest/gtest.h>
#include <random>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

#include "WDFTestSupport.h"

using namespace ferrox::wdft;

namespace
{
/**
    A passive bridge: ground 0, nodes 1..3; port 0 (the up port) from node 1
    to ground, ports 1..5 the bridge arms. The same junction in node form and
    in loop form.
*/
constexpr PassiveRtypeNetwork<3, 6> bridgeNodes {
    { { { 1, 0 }, { 1, 2 }, { 1, 3 }, { 2, 3 }, { 2, 0 }, { 3, 0 } } },
};

// Each row is a loop whose signed port voltages sum to zero. The signs follow the first-to-second
// node direction in bridgeNodes, so the two tables must change together: port 1 runs from node 1
// to 2 and port 4 from node 2 to ground, hence V1 + V4 = (v1 - v2) + v2 = V0.
constexpr LoopRtypeNetwork<3, 6> bridgeLoops { { {
    { 1, -1, 0, 0, -1, 0 }, // V0 = V1 + V4
    { 1, 0, -1, 0, 0, -1 }, // V0 = V2 + V5
    { 0, 1, -1, 1, 0, 0 }, // V2 = V1 + V3
} } };

Eigen::MatrixXd bridgeIncidence()
{
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero (3, 6);
    for (int k = 0; k < 6; ++k)
    {
        const auto [first, second] = bridgeNodes.ports[(size_t) k];
        // Ground has no row, as keeping it would make the nodal matrix singular. Port 4, { 2, 0 },
        // therefore gets only a +1 in row 1.
        if (first > 0)
            q (first - 1, k) += 1.0;
        if (second > 0)
            q (second - 1, k) -= 1.0;
    }
    return q;
}

/** Resistance seen into port 0 with every other port by its resistance, by plain nodal analysis. */
double referenceUpResistance (const Eigen::MatrixXd& incidence, const Eigen::VectorXd& resistances)
{
    const auto others = incidence.rightCols (incidence.cols() - 1);
    // A zero resistance would become an infinite conductance here, so callers must pass positive
    // values for ports 1 to 5. Entry 0 is not read.
    const Eigen::MatrixXd g = resistances.tail (resistances.size() - 1).cwiseInverse().asDiagonal();
    const Eigen::MatrixXd z = (others * g * others.transpose()).inverse();
    const Eigen::VectorXd q0 = incidence.col (0);
    // With 1 A driven through port 0, z * q0 holds the node voltages, and the product with q0 is
    // the voltage across the port, which equals its resistance.
    return q0.dot (z * q0);
}

template <typename Network>
void expectMatchesReference (const Network& network, const Eigen::VectorXd& resistances, double tolerance)
{
    const auto incidence = bridgeIncidence();
    std::array<double, 6> R {};
    for (int k = 0; k < 6; ++k)
        R[(size_t) k] = resistances (k);

    ScatteringMatrix<double, 6> S;
    // R[0] still holds a random value, while the expected up resistance does not depend on it, so
    // the checks pass only if the derivation disregards that entry.
    const auto upResistance = deriveRtypeScattering (network, R, 0, S);

    const auto expectedUp = referenceUpResistance (incidence, resistances);
    EXPECT_NEAR (upResistance, expectedUp, 1.0e-9 * expectedUp);

    // The reference needs a resistance for every port. Giving port 0 the one seen into it makes
    // the expected S (0, 0) zero.
    Eigen::VectorXd withUp = resistances;
    withUp (0) = expectedUp;
    const auto expected = wdf_test::referenceScattering (incidence, withUp);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_NEAR (S.get (OutgoingPort { i }, IncidentPort { j }), expected (i, j), tolerance) << "S (" << i << ", " << j << ")";
}
} // namespace

TEST (WDFRtypeSolver, PassiveNodeAndLoopFormsMatchNodalAnalysisOnRandomResistances)
{
    std::mt19937 rng { 25 };
    // Drawing the exponent spreads the values evenly over the decades from 10 Ohm to 1 MOhm.
    std::uniform_real_distribution<double> decades { 1.0, 6.0 };
    for (int trial = 0; trial < 20; ++trial)
    {
        Eigen::VectorXd R (6);
        for (int k = 0; k < 6; ++k)
            R (k) = std::pow (10.0, decades (rng));

        SCOPED_TRACE ("trial " + std::to_string (trial));
        expectMatchesReference (bridgeNodes, R, 1.0e-9);
        expectMatchesReference (bridgeLoops, R, 1.0e-9);
    }
}

TEST (WDFRtypeSolver, LoopFormStaysFiniteAndContinuousAtZeroOhmPorts)
{
    // Each row shorts some arms; the reference takes the limit through 1 mOhm.
    const std::vector<std::vector<int>> shorted { { 1 }, { 3 }, { 4 }, { 1, 5 }, { 3, 4 } };
    // No set ties node 1 to ground, as { 1, 4 } would, so the up resistance stays above zero and
    // can scale the tolerances. With { 3, 4 }, nodes 2 and 3 are grounded and 10 k || 47 k, about
    // 8.25 kOhm, remains.
    for (const auto& arms : shorted)
    {
        std::array<double, 6> R { 0.0, 10.0e3, 47.0e3, 2.2e3, 100.0e3, 6.8e3 };
        Eigen::VectorXd limit (6);
        for (int k = 0; k < 6; ++k)
            limit (k) = R[(size_t) k];
        for (auto arm : arms)
        {
            R[(size_t) arm] = 0.0;
            limit (arm) = 1.0e-3;
        }

        ScatteringMatrix<double, 6> loopS, nodeS;
        const auto loopUp = deriveRtypeScattering (bridgeLoops, R, 0, loopS);
        const auto nodeUp = deriveRtypeScattering (bridgeNodes, R, 0, nodeS);
        const auto limitUp = referenceUpResistance (bridgeIncidence(), limit);
        ASSERT_TRUE (std::isfinite (loopUp));
        EXPECT_NEAR (loopUp, limitUp, 1.0e-6 * limitUp);
        EXPECT_NEAR (nodeUp, loopUp, 1.0e-9 * loopUp);

        // Entry 0 was zero until now, and referenceScattering inverts every resistance, so this
        // must come before the call.
        limit (0) = limitUp;
        const auto expected = wdf_test::referenceScattering (bridgeIncidence(), limit);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
            {
                const auto s = loopS.get (OutgoingPort { i }, IncidentPort { j });
                ASSERT_TRUE (std::isfinite (s));
                EXPECT_NEAR (s, expected (i, j), 1.0e-6) << "S (" << i << ", " << j << ")";
                EXPECT_NEAR (nodeS.get (OutgoingPort { i }, IncidentPort { j }), s, 1.0e-9);
            }
    }
}

namespace
{
struct CountingBridge
{
    struct ImpedanceCalc
    {
        template <typename RType>
        static void calcImpedance (RType& rtype)
        {
            ++calls;
            DerivedRtypeImpedance<CountingBridge>::calcImpedance (rtype);
        }
        // Static, hence shared by all instances: the test zeroes it before each measurement.
        static inline int calls = 0;
    };
    static constexpr auto network = bridgeLoops;

    ResistorT<double> r1 { 1.0e3 }, r2 { 1.0e3 }, r3 { 1.0e3 }, r4 { 1.0e3 };
    ResistorT<double> potA { 5.0e3 }, potB { 5.0e3 };
    WDFSeriesT<double, ResistorT<double>, ResistorT<double>> r5 { potA, potB };
    RtypeAdaptor<double, 0, ImpedanceCalc, decltype (r1), decltype (r2), decltype (r3), decltype (r4), decltype (r5)> rtype { r1, r2, r3, r4, r5 };
    IdealVoltageSourceT<double, decltype (rtype)> source { rtype };
};
} // namespace

TEST (DeferredImpedanceScope, RecomputesTheJunctionOncePerScopeWithTheNewValues)
{
    CountingBridge circuit;

    for (const auto changeValues : { true, false })
    {
        CountingBridge::ImpedanceCalc::calls = 0;
        {
            // The recomputation happens when the scope is destroyed, so the inner block must close
            // before the count is expected to be 1.
            DeferredImpedanceScope scope { { &circuit.r1, &circuit.r5 }, circuit.rtype };
            if (changeValues)
            {
                circuit.r1.setResistance (2.0e3);
                // The halves go from 5 k + 5 k to 0 + 10 k, passing through a total of 5 kOhm that
                // the junction must not be computed for.
                circuit.potA.setResistance (0.0);
                circuit.potB.setResistance (10.0e3);
            }
            EXPECT_EQ (CountingBridge::ImpedanceCalc::calls, 0) << "nothing is recomputed inside the scope";
        }
        EXPECT_EQ (CountingBridge::ImpedanceCalc::calls, 1) << (changeValues ? "changed values" : "no change");
        // A flag left set would stop later changes from climbing, which the end of this test
        // relies on.
        EXPECT_FALSE (circuit.r1.dontPropagateImpedance || circuit.r5.dontPropagateImpedance || circuit.rtype.dontPropagateImpedance);
    }

    EXPECT_DOUBLE_EQ (circuit.r1.wdf.R, 2.0e3);
    EXPECT_DOUBLE_EQ (circuit.r5.wdf.R, 10.0e3);

    const auto resistances = circuit.rtype.getPortResistances();
    ScatteringMatrix<double, 6> expected;
    const auto expectedUp = deriveRtypeScattering (bridgeLoops, resistances, 0, expected);
    EXPECT_DOUBLE_EQ (circuit.rtype.wdf.R, expectedUp);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_DOUBLE_EQ (circuit.rtype.S.get (OutgoingPort { i }, IncidentPort { j }), expected.get (OutgoingPort { i }, IncidentPort { j }));

    // Outside a scope a change climbs to the junction at once again.
    CountingBridge::ImpedanceCalc::calls = 0;
    circuit.r2.setResistance (3.0e3);
    EXPECT_EQ (CountingBridge::ImpedanceCalc::calls, 1);
}
