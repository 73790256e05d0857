#include <gtest/gtest.h>

#include <thrum/processors/drive/MuffStage.h>

#include <complex>

namespace
{
using namespace ferrox::drive::muff;
const double pi = juce::MathConstants<double>::pi;

std::complex<double> response (const FirstOrderSection& f, double freqHz, double fs)
{
    const auto z = std::polar (1.0, 2.0 * pi * freqHz / fs);
    return ((double) f.b0 + (double) f.b1 / z) / (1.0 + (double) f.a1 / z);
}

TEST (MuffStage, FirstOrderSectionsMatchTheirAnalogPrototypes)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        FirstOrderSection lowPass;
        for (const double fc : { 500.0, 1200.0, 8000.0 })
        {
            lowPass.setLowPass ((float) fc, (float) fs);
            EXPECT_NEAR (std::abs (response (lowPass, fc, fs)), std::sqrt (0.5), 1.0e-4) << fc; // pre-warped corner
            EXPECT_NEAR (std::abs (response (lowPass, 0.0, fs)), 1.0, 1.0e-5);
        }

        FirstOrderSection dc;
        dc.setDCBlocker ((float) fs);
        EXPECT_NEAR (std::abs (response (dc, 16.0, fs)), std::sqrt (0.5), 1.0e-3);
        EXPECT_NEAR (std::abs (response (dc, 0.0, fs)), 0.0, 1.0e-6);

        // 0.01 s / (0.011 s + 1) through the plain bilinear map s = 2 fs (z - 1) / (z + 1).
        FirstOrderSection coupling;
        coupling.setCouplingHighPass ((float) fs);
        for (const double f : { 5.0, 100.0, 3000.0 })
        {
            const auto z = std::polar (1.0, 2.0 * pi * f / fs);
            const auto s = 2.0 * fs * (z - 1.0) / (z + 1.0);
            EXPECT_NEAR (std::abs (response (coupling, f, fs) - 0.01 * s / (0.011 * s + 1.0)), 0.0, 1.0e-4) << f;
        }
    }
}

TEST (MuffStage, ControlLawsPutTheirCentresAtTheMiddle)
{
    EXPECT_NEAR (harmonicsRange().convertFrom0to1 (0.0f), 500.0f, 1.0e-3f);
    EXPECT_NEAR (harmonicsRange().convertFrom0to1 (0.5f), 1200.0f, 0.5f);
    EXPECT_NEAR (harmonicsRange().convertFrom0to1 (1.0f), 22000.0f, 0.5f);
    EXPECT_NEAR (sustainRange().convertFrom0to1 (0.5f), 1.0f, 1.0e-5f);
    EXPECT_NEAR (levelRange().convertFrom0to1 (0.5f), -9.0f, 1.0e-3f);

    EXPECT_EQ (levelToGain (-60.0f), 0.0f);
    EXPECT_NEAR (levelToGain (0.0f), 4.4668365f, 1.0e-6f);
    EXPECT_NEAR (levelToGain (-9.0f), 4.4668365f * std::pow (10.0f, -9.0f / 20.0f), 1.0e-6f);
}

/** The stage's solution satisfies its implicit equation once the Newton steps have converged. */
TEST (MuffStage, NewtonStepsSolveTheFeedbackEquation)
{
    ClippingStage stage;
    stage.prepare (48000.0f);
    const float G = 2.0f * 48000.0f * 4.7e-10f;
    // From its cold state the solution climbs to the bias about a thermal voltage per step: settle first.
    for (int n = 0; n < 10000; ++n)
        stage.processSample (0, 0.0f, G, defaultDiodeExponent, defaultDiodeExponent, 8);
    for (int n = 0; n < 2000; ++n)
    {
        const auto x = 0.5f * std::sin (0.05f * (float) n);
        const auto sBefore = stage.s[0];
        const auto uBefore = stage.coupling[0];
        const auto y = stage.processSample (0, x, G, defaultDiodeExponent, defaultDiodeExponent, 8);

        auto coupling = uBefore;
        const auto u0 = (double) coupling.processSample (x);
        const auto a = (double) y - 0.7;
        const auto i = G * a - sBefore + a * 2.1276596e-6 + 5.04e-9 * std::sinh (a / 0.02585);
        const auto F = -66.666664 * (100000.0 * i + u0) - y;
        ASSERT_LT (std::abs (F), 1.0e-3) << n;
    }
}

/** Inputs far beyond any playing level, and non-finite ones, never leave a non-finite value in the stage. */
TEST (MuffStage, HotAndNonFiniteInputsKeepTheStateFinite)
{
    ClippingStage stage;
    stage.prepare (48000.0f);
    const float G = 2.0f * 48000.0f * 9.4e-10f;
    const float inputs[] = { 40.0f, -40.0f, 1.0e6f, -1.0e6f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.1f };
    for (const auto expPos : { 0.0f, defaultDiodeExponent, 2.0f * defaultDiodeExponent })
        for (const auto x : inputs)
            for (int n = 0; n < 64; ++n)
            {
                const auto y = stage.processSample (0, x, G, expPos, 2.0f * defaultDiodeExponent, 8);
                ASSERT_TRUE (std::isfinite (y)) << x;
                ASSERT_TRUE (std::isfinite (stage.s[0]) && std::isfinite (stage.v[0]) && std::isfinite (stage.coupling[0].z)) << x;
            }
}
} // namespace

namespace
{
/**
    A stage put at its rest point stays there on silence, as the first stage
    (silence at its input) and as a later one (the rest output of the stage
    before at its input), with the clip exponents apart or alike and at every
    rate: the Newton solution, the capacitor's history and the coupling's
    state do not move, and the output is the bias.
*/
TEST (MuffStage, RestPointIsAFixedPointOfTheSolve)
{
    for (const auto rate : { 44100.0f, 768000.0f })
        for (const auto [expPos, expNeg] : { std::pair { defaultDiodeExponent, defaultDiodeExponent }, std::pair { 1.5f * defaultDiodeExponent, 0.5f * defaultDiodeExponent } })
            for (const auto laterStage : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, exponents " << expPos << " / " << expNeg << (laterStage ? ", later stage" : ", first stage"));
                const auto G = 2.0f * rate * 4.7e-10f;
                const auto rest = ClippingStage::restOutput (expPos, expNeg);
                const auto input = laterStage ? rest : 0.0f;

                ClippingStage stage;
                stage.prepare (rate);
                stage.presetOperatingPoint (0, input, G, expPos, expNeg);
                const auto s = stage.s[0];
                const auto z = stage.coupling[0].z;
                for (int n = 0; n < 480; ++n)
                    ASSERT_NEAR (stage.processSample (0, input, G, expPos, expNeg, 8), rest, 1.0e-6f) << n;
                EXPECT_NEAR (stage.s[0], s, 1.0e-6f * std::abs (s));
                EXPECT_NEAR (stage.coupling[0].z, z, 1.0e-9);
            }
    // The drive's stage rests a little below the transistor's 0.7 V bias.
    EXPECT_NEAR (ClippingStage::restOutput (defaultDiodeExponent, defaultDiodeExponent), 0.65f, 0.01f);
}
} // namespace
