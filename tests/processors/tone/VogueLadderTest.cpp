#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/VogueLadder.h>

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using namespace ferrox::test;

namespace
{
double rationalTanh (double v)
{
    v = juce::jlimit (-5.0, 5.0, v);
    const auto v2 = v * v;
    return v * (10395.0 + v2 * (1260.0 + 21.0 * v2)) / (10395.0 + v2 * (4725.0 + v2 * (210.0 + v2)));
}

/** The ladder's stage equations, y_i - s_i - N (tanh (y_(i-1)) - tanh (y_i))
 * with y_0 = x - k y_4, in double precision. */
Eigen::Vector4d residuals (const Eigen::Vector4d& y, const Eigen::Vector4d& s, double x, double N, double k)
{
    Eigen::Vector4d F;
    auto previous = rationalTanh (x - k * y[3]);
    for (int i = 0; i < 4; ++i)
    {
        F[i] = y[i] - s[i] - N * (previous - std::tanh (y[i]));
        previous = std::tanh (y[i]);
    }
    return F;
}

Eigen::Vector4d toDouble (const Eigen::Array4f& a) { return a.matrix().cast<double>(); }
} // namespace

/**
    The filter's single Newton step per sample, started from the last
    sample's solution, follows the converged solution of the same equations:
    closely at small signal, and still near it at full drive. Repeated steps
    from one state reach the root, so the residual is the model's own.
*/
TEST (VogueLadder, NewtonStepFollowsTheConvergedSolution)
{
    constexpr double osRate = 96000.0;
    struct Case
    {
        float peak;
        float cutoff;
        float k;
        double tolerance; // relative to the peak
    };
    for (const auto& c : { Case { 0.01f, 1000.0f, 0.0f, 1.0e-4 }, Case { 0.01f, 5000.0f, 3.0f, 1.0e-3 }, Case { 1.0f, 1000.0f, 2.0f, 0.02 },
                           Case { 4.0f, 3000.0f, 4.0f, 0.1 } })
    {
        SCOPED_TRACE (testing::Message() << "peak " << c.peak << ", cutoff " << c.cutoff << ", k " << c.k);
        const auto N = VogueLadder::stageCoefficient (c.cutoff, osRate);
        VogueLadder::Ladder ladder;
        double worst = 0.0;
        for (int n = 0; n < 4000; ++n)
        {
            const auto x = c.peak * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) n / (float) osRate);
            const auto s = toDouble (ladder.s);
            const auto reference = convergedRoot (toDouble (ladder.y), [&] (const Eigen::Vector4d& y) { return residuals (y, s, x, N, c.k); });

            if (n == 2000)
            {
                auto repeated = ladder;
                for (int step = 0; step < 50; ++step)
                    repeated.newtonStep (x, N, c.k);
                EXPECT_LE ((toDouble (repeated.y) - reference).cwiseAbs().maxCoeff(), 1.0e-5 * c.peak + 1.0e-6);
            }

            ladder.process (x, N, c.k);
            worst = juce::jmax (worst, (toDouble (ladder.y) - reference).cwiseAbs().maxCoeff());
        }
        EXPECT_LE (worst / c.peak, c.tolerance);
    }
}

/**
    The step is the exact solve of the stage equations' Jacobian, feedback
    corner included: against the same step in double precision (the 4 x 4
    system built entry by entry and solved by a full-pivoting LU) from
    states across the whole range, soft to hard drive, no to full feedback,
    the lowest to the highest stage coefficient.
*/
TEST (VogueLadder, NewtonStepSolvesItsJacobianExactly)
{
    juce::Random random (0x1adde7);
    const auto uniform = [&random] (double low, double high) { return low + (high - low) * random.nextDouble(); };
    for (const auto k : { 0.0f, 1.0f, 4.0f })
    {
        for (const auto spread : { 0.05, 1.0, 4.0 })
        {
            SCOPED_TRACE (testing::Message() << "k " << k << ", states within " << spread);
            double worst = 0.0;
            for (int trial = 0; trial < 500; ++trial)
            {
                VogueLadder::Ladder ladder;
                for (int i = 0; i < 4; ++i)
                {
                    ladder.y[i] = (float) uniform (-spread, spread);
                    ladder.s[i] = (float) uniform (-spread, spread);
                }
                const auto x = (float) uniform (-2.0 * spread, 2.0 * spread);
                const auto N = VogueLadder::stageCoefficient ((float) std::exp (uniform (std::log (20.0), std::log (50000.0))), 96000.0);

                const auto y = toDouble (ladder.y);
                const auto s = toDouble (ladder.s);
                const auto F = residuals (y, s, x, N, k);
                Eigen::Matrix4d J = Eigen::Matrix4d::Zero();
                for (int i = 0; i < 4; ++i)
                {
                    const auto slope = 1.0 - std::pow (std::tanh (y[i]), 2.0);
                    J (i, i) = 1.0 + N * slope;
                    if (i < 3)
                        J (i + 1, i) = -N * slope;
                }
                J (0, 3) = N * k * (1.0 - std::pow (rationalTanh (-k * y[3]), 2.0));
                const Eigen::Vector4d reference = J.fullPivLu().solve (F);

                const Eigen::Vector4d step = ladder.newtonStep (x, N, k).cast<double>();
                worst = juce::jmax (worst, (step - reference).cwiseAbs().maxCoeff() / (1.0 + reference.cwiseAbs().maxCoeff()));
            }
            // Float rounding of the residual and the tanh; leaving out the corner or
            // a stage's slope would be off by more than N k or N.
            EXPECT_LE (worst, 2.0e-6);
        }
    }
}

/**
    At small signal each output is the linear ladder: per stage
    H1 = N (z + 1) / ((1 + N) z + N - 1) at twice the rate, output i
    H1^(i + 1) / (1 + k H1^4), then the 25 Hz DC blocker at the host rate
    (and the resamplers' passband).
*/
TEST (VogueLadder, SmallSignalIsTheLinearLadder)
{
    constexpr double fs = 48000.0;
    constexpr float peak = 1.0e-3f;
    for (const auto cutoff : { 300.0f, 2000.0f })
    {
        for (const auto kVal : { 0.0f, 0.5f })
        {
            for (const auto f : { 100.0, 1000.0, 4000.0 })
            {
                SCOPED_TRACE (testing::Message() << "cutoff " << cutoff << ", k_val " << kVal << ", " << f << " Hz");
                ProcessorBench bench ("Vogue Ladder", fs, 512);
                bench.setParameter ("freq", cutoff);
                bench.setParameter ("k_val", kVal);
                bench.setInputConnected (1, false);
                bench.prepare (fs, 512);
                const auto numSamples = (int) (0.5 * fs);
                const auto outputs = bench.run ({ sineSignal (1, numSamples, f, fs, peak), juce::AudioBuffer<float> (1, numSamples) });

                const auto N = (double) VogueLadder::stageCoefficient (cutoff, 2.0 * fs);
                const auto k = 4.0 * kVal;
                const auto zOs = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * f / (2.0 * fs));
                const auto H1 = N * (zOs + 1.0) / ((1.0 + N) * zOs + N - 1.0);
                const auto z = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * f / fs);
                const auto t = 1.0 / std::tan (juce::MathConstants<double>::pi * 25.0 / fs);
                const auto hp = (t / (1.0 + t)) * (1.0 - 1.0 / z) / (1.0 + ((1.0 - t) / (1.0 + t)) / z);
                for (int port = 0; port < 3; ++port)
                {
                    const auto expected = std::abs (std::pow (H1, port + 2) / (1.0 + k * std::pow (H1, 4)) * hp);
                    // The elliptic up- and down-samplers add their 0.1 dB passband ripple
                    // each.
                    EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (outputs[(size_t) port], 0, f, fs, peak) / expected), -0.1, 0.12)
                        << "output " << port;
                }
            }
        }
    }
}

/** The cutoff's limits: 20 Hz below, 0.49 x the doubled rate above. */
TEST (VogueLadder, StageCoefficientLimits)
{
    const auto N = [] (double fc, double rate) { return (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 0.58 * fc / rate)); };
    EXPECT_NEAR (VogueLadder::stageCoefficient (1000.0f, 96000.0), N (1000.0, 96000.0), 1.0e-6f);
    EXPECT_NEAR (VogueLadder::stageCoefficient (5.0f, 96000.0), N (20.0, 96000.0), 1.0e-7f);
    EXPECT_NEAR (VogueLadder::stageCoefficient (0.0f, 96000.0), N (20.0, 96000.0), 1.0e-7f);
    EXPECT_NEAR (VogueLadder::stageCoefficient (1.0e9f, 96000.0), N (0.49 * 96000.0, 96000.0), 1.0e-6f);
    EXPECT_NEAR (VogueLadder::stageCoefficient (std::numeric_limits<float>::infinity(), 384000.0), N (0.49 * 384000.0, 384000.0), 1.0e-6f);
}

/** The drive multiplies the audio input buffer itself, after its fade-in from
 * silence. */
TEST (VogueLadder, DriveScalesTheInputInPlace)
{
    ProcessorBench bench ("Vogue Ladder", 48000.0, 480);
    bench.setParameter ("drive", 12.0f);
    const auto input = constantSignal (1, 480, 0.1f);
    for (int block = 0; block < 10; ++block) // past the 0.05 s ramp
        bench.process ({ input, juce::AudioBuffer<float> (1, 480) });
    const auto& driven = bench.processor().getInputBuffer (0);
    EXPECT_NEAR (driven.getSample (0, 479), 0.1f * juce::Decibels::decibelsToGain (12.0f), 1.0e-5f);
}

/** A non-finite input does not latch: the ladder resets and the next finite
 * samples are finite again. */
TEST (VogueLadder, NonFiniteValueResetsTheLadder)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        VogueLadder::Ladder ladder;
        for (int n = 0; n < 100; ++n)
            ladder.process (0.5f, 0.1f, 3.0f);
        ladder.process (bad, 0.1f, 3.0f);
        EXPECT_TRUE (ladder.y.allFinite() && ladder.s.allFinite());
        for (int n = 0; n < 100; ++n)
            ladder.process (0.5f, 0.1f, 3.0f);
        EXPECT_TRUE (ladder.y.allFinite() && ladder.s.allFinite());
        EXPECT_GT (std::abs (ladder.y[3]), 0.0f);
    }
}
