#include <thrum/processors/drive/OpScreamStage.h>

#include <gtest/gtest.h>

#include <cmath>

using Stage = ferrox::drive::OpScreamStage;

namespace
{
/** The root of diodeCurrent sinh (diodeSlope v) + G v = J by bisection to the last bit, in long double. */
double referenceDiodeVoltage (double J, double G)
{
    const auto residual = [J, G] (long double v) {
        return (long double) Stage::diodeCurrent * std::sinh ((long double) Stage::diodeSlope * v) + (long double) G * v - (long double) J;
    };
    long double lo = -50.0L, hi = 50.0L;
    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5L * (lo + hi);
        (residual (mid) > 0.0L ? hi : lo) = mid;
    }
    return (double) (0.5L * (lo + hi));
}
} // namespace

TEST (OpScreamStage, DiodeSolveMatchesAConvergedReferenceFromAnyStart)
{
    // Feedback conductances from the largest cell resistance to the smallest
    // (plus 51 pF at 44.1 to 96 kHz), currents from nothing to far beyond a
    // full-scale input, starts on either side of the root and far off it.
    for (const auto G : { 1.1e-6, 5.0e-6, 2.0e-5, 4.99e-5 })
        for (const auto J : { 0.0, 1.0e-12, -3.0e-9, 2.0e-7, -1.0e-5, 1.0e-4, -4.5e-3, 2.0e-2, 1.0 })
            for (const auto start : { -5.0, -0.7, 0.0, 0.05, 0.7, 5.0 })
            {
                SCOPED_TRACE (testing::Message() << "G " << G << ", J " << J << ", start " << start);
                const auto v = Stage::solveDiodeVoltage (J, G, start);
                ASSERT_TRUE (std::isfinite (v));
                EXPECT_NEAR (v, referenceDiodeVoltage (J, G), 1.0e-5);
            }
}

TEST (OpScreamStage, DampedSolveOfTheWarmUpsFirstSampleStaysNearTheDiodes)
{
    // The warm-up's first silent sample at 44.1 kHz with voice 1: the bias
    // reaches the empty 47 nF capacitor as a step of 4.5 V.
    Stage stage;
    stage.prepare (44100.0f);
    const auto I = stage.G2 * Stage::bias / (1000.0 * stage.G2 + 1.0);
    const auto G = Stage::feedbackConductance (0.5, 0.0) + stage.G3;
    const auto root = referenceDiodeVoltage (I, G);

    const auto v = Stage::solveDiodeVoltage (I, G, 0.0, Stage::warmUpDamping);
    ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (v, 0.0);
    EXPECT_LE (v, root + Stage::stepTolerance);
}

TEST (OpScreamStage, ANonFiniteSampleReturnsTheStageToItsBiasPoint)
{
    Stage stage;
    stage.prepare (48000.0f);
    stage.resetToBias();
    for (int n = 0; n < 100; ++n)
        stage.processSample (std::sin (0.1 * n), 0.5, 0.5, 0.0, false);

    for (const auto bad : { std::nan (""), (double) INFINITY, (double) -INFINITY })
    {
        EXPECT_EQ (stage.processSample (bad, 0.5, 0.5, 0.0, false), 0.0);
        EXPECT_EQ (stage.s1, 0.0);
        EXPECT_DOUBLE_EQ (stage.s2, Stage::bias * stage.G2);
        EXPECT_EQ (stage.s3, 0.0);
        EXPECT_EQ (stage.Vd, 0.0);

        // At the bias point silence stays silence, and a tone plays again.
        EXPECT_NEAR (stage.processSample (0.0, 0.5, 0.5, 0.0, false), 0.0, 1.0e-12);
        EXPECT_TRUE (std::isfinite (stage.processSample (0.5, 0.5, 0.5, 0.0, false)));
    }
}
