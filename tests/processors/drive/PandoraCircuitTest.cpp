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

/**
    Started at its bias point, the circuit is at rest on silence at every rate
    and for any component values: no capacitor's history moves beyond its
    rounding and the diodes stay within microvolts of 0 V. From discharged
    capacitors it moves by volts at once.
*/
TEST (PandoraCircuit, BiasPointIsARestPoint)
{
    struct Values
    {
        float R4, R8, C5, C8, C9, C10;
    };
    for (const auto values : { Values { 43000.0f, 1100.0f, 1.0e-9f, 4.7e-6f, 2.2e-6f, 4.7e-6f },
                               Values { 2.0e6f, 100.0e3f, 1.0e-3f, 1.0e-3f, 1.0e-3f, 1.0e-3f } })
        for (const auto rate : { 44100.0f, 768000.0f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, R4 " << values.R4);
            PandoraCircuit c;
            c.R4 = values.R4;
            c.R8 = values.R8;
            c.C5 = values.C5;
            c.C8 = values.C8;
            c.C9 = values.C9;
            c.C10 = values.C10;
            c.prepare (rate);
            c.presetBiasPoint();
            const std::array<float, 6> before { c.s0, c.s1, c.s2, c.s3, c.s4, c.s5 };
            for (int n = 0; n < 480; ++n)
                ASSERT_LT (std::abs (c.processSample (0.0f, 0.0f, 3000.0f, false)), 1.0e-5f) << n;
            const std::array<float, 6> after { c.s0, c.s1, c.s2, c.s3, c.s4, c.s5 };
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_NEAR (after[i], before[i], 1.0e-5f * std::max (1.0f, std::abs (before[i]))) << "history " << i;
        }
}
