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

namespace
{
/** The root of the stage's feedback equation in double precision, for the state the stage held before the sample. */
double solvedOutput (double u0, double sc, double G, double expPos, double expNeg, double start)
{
    auto y = start;
    for (int k = 0; k < 50; ++k)
    {
        const auto a = y - 0.7;
        const auto ep = std::exp (expPos * a), en = std::exp (-expNeg * a);
        const auto F = -66.666664 * (100000.0 * (G * a - sc + a * 2.1276596e-6 + 5.04e-9 * (0.5 * ep - 0.5 * en)) + u0) - y;
        const auto dF = -66.666664 * 100000.0 * (G + 2.1276596e-6 + 5.04e-9 * (0.5 * expPos * ep + 0.5 * expNeg * en)) - 1.0;
        const auto step = std::clamp (F / dF, -0.1, 0.1);
        y -= step;
        if (std::abs (step) < 1.0e-13)
            break;
    }
    return y;
}

/**
    The side-by-side block solve (both channels in one register, steps ended
    once converged) against the double-precision root from the state each
    held before the sample: as close as the fixed per-channel steps (both
    are that root's single-precision rounding), on a hot input with
    the exponents alike and apart, at 1x and 4x.
*/
TEST (MuffStage, BlockSolveIsAsCloseToTheRootAsTheFixedSteps)
{
    for (const auto rate : { 48000.0f, 192000.0f })
        for (const auto [expPos, expNeg] : { std::pair { defaultDiodeExponent, defaultDiodeExponent }, std::pair { 1.5f * defaultDiodeExponent, 0.5f * defaultDiodeExponent } })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, exponents " << expPos << " / " << expNeg);
            const auto G = 2.0f * rate * 4.7e-10f;
            ClippingStage fixedSteps, block;
            for (auto* stage : { &fixedSteps, &block })
            {
                stage->prepare (rate);
                for (size_t ch = 0; ch < 2; ++ch)
                    stage->presetOperatingPoint (ch, 0.0f, G, expPos, expNeg);
            }

            auto errorOf = [&] (const ClippingStage& before, size_t ch, float x, float y) {
                auto coupling = before.coupling[ch];
                const auto u0 = (double) coupling.processSample (x);
                return (double) y - solvedOutput (u0, before.s[ch], G, expPos, expNeg, y);
            };

            double fixedSquares = 0.0, blockSquares = 0.0, blockWorst = 0.0;
            const int numSamples = (int) rate / 10;
            for (int n = 0; n < numSamples; ++n)
            {
                const auto t = (float) n / rate;
                float x[2] = { 0.4f * std::sin (2.0f * 3.14159265f * 220.0f * t), 0.15f * std::sin (2.0f * 3.14159265f * 331.0f * t + 1.0f) };

                for (size_t ch = 0; ch < 2; ++ch)
                {
                    const auto before = fixedSteps;
                    const auto y = fixedSteps.processSample (ch, x[ch], G, expPos, expNeg, 8);
                    fixedSquares += juce::square (errorOf (before, ch, x[ch], y));
                }

                const auto before = block;
                float y0 = x[0], y1 = x[1];
                block.processBlock (&y0, &y1, 1, 8, [&] (int) { return StageControls { G, expPos, expNeg }; });
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    const auto e = errorOf (before, ch, x[ch], ch == 0 ? y0 : y1);
                    blockSquares += juce::square (e);
                    blockWorst = std::max (blockWorst, std::abs (e));
                }
            }
            const auto fixedRms = std::sqrt (fixedSquares / (2 * numSamples));
            const auto blockRms = std::sqrt (blockSquares / (2 * numSamples));
            // Both are the root rounded to single precision (half a unit in the last place near the bias is 3e-8 V).
            EXPECT_LE (blockRms, 1.05 * fixedRms);
            EXPECT_LT (blockWorst, 1.0e-7);
        }
}
} // namespace
