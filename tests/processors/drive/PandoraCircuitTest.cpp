#include <thrum/processors/drive/PandoraCircuit.h>

#include <gtest/gtest.h>

#include <cmath>

using ferrox::drive::PandoraCircuit;

namespace
{
/** The diode node's equation Is sinh (k v) + h8 ((v - vo) g10 + s4) = 0, solved by bisection in double precision. */
double referenceDiodeVoltage (const PandoraCircuit& c, double vo)
{
    const auto f = [&] (double v) {
        return (double) PandoraCircuit::isTwice * std::sinh ((double) PandoraCircuit::k * v) + (double) c.h8 * ((v - vo) * (double) c.g10 + (double) c.s4);
    };
    double lo = -20.0, hi = 20.0;
    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5 * (lo + hi);
        (f (mid) > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}
} // namespace

TEST (PandoraCircuit, ExponentialFollowsExpOverTheDiodesRange)
{
    for (const auto u : { -700.0f, -60.0f, -3.3f, -0.01f, 0.0f, 0.7f, 13.7f, 90.0f, 700.0f })
        EXPECT_NEAR (PandoraCircuit::exponential (u) / std::exp ((double) u), 1.0, 2.0e-5) << u;

    // Held at 2^1023 and 2^-1022: the sinh and cosh built from it stay finite.
    EXPECT_TRUE (std::isfinite (PandoraCircuit::exponential (1.0e6f)));
    EXPECT_GT (PandoraCircuit::exponential (-1.0e6f), 0.0);
}

TEST (PandoraCircuit, DiodeSolveMeetsTheConvergedNodeEquationAfterAnyJump)
{
    // From the voltage of the sample before to an op-amp output anywhere
    // between the rails: a jump from one rail to the other is what loud
    // playing gives.
    PandoraCircuit circuit;
    circuit.prepare (48000.0f);
    for (const auto previous : { -0.7f, 0.0f, 0.3f, 0.7f })
        for (const auto history : { -0.01f, 0.0f, 0.004f })
            for (const auto vo : { 0.0f, 0.2f, 4.5f, 9.0f })
            {
                SCOPED_TRACE (testing::Message() << "from " << previous << " V, s4 " << history << ", vo " << vo << " V");
                circuit.s5 = previous;
                circuit.s4 = history;
                const auto v = circuit.solveDiode (vo);
                const auto reference = referenceDiodeVoltage (circuit, vo);
                EXPECT_NEAR (v, reference, 2.0e-3);
                EXPECT_LT (std::abs (v), 0.8f) << "a silicon pair never holds more";
            }
}
