#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/CATFilter.h>

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using namespace ferrox::test;

namespace
{
/** The node equations y - g tanh (a (y, x)) - s in double precision. */
Eigen::Vector4d residuals (const Eigen::Vector4d& y, const Eigen::Vector4d& s, double x, double g, double R, double k)
{
    Eigen::Vector4d a;
    a << x - k * y[3] - R * y[0] - y[1], y[0], y[1] - R * y[2] - y[3], y[2];
    return y - g * a.array().tanh().matrix() - s;
}

/** The linear node responses at z: ((z - 1) / (z + 1) I - g A) Y = g e1 X. */
Eigen::Vector4cd linearNodes (std::complex<double> z, double g, double R, double k)
{
    Eigen::Matrix4d A;
    // clang-format off
    A << -R, -1.0, 0.0, -k,
         1.0, 0.0, 0.0, 0.0,
         0.0, 1.0, -R, -1.0,
         0.0, 0.0, 1.0, 0.0;
    // clang-format on
    const Eigen::Matrix4cd system = ((z - 1.0) / (z + 1.0)) * Eigen::Matrix4cd::Identity() - g * A.cast<std::complex<double>>();
    Eigen::Vector4cd rhs = Eigen::Vector4cd::Zero();
    rhs[0] = g;
    return system.fullPivLu().solve (rhs);
}

std::complex<double> dcBlocker (std::complex<double> z, double fs)
{
    const auto t = 1.0 / std::tan (juce::MathConstants<double>::pi * 25.0 / fs);
    return (t / (1.0 + t)) * (1.0 - 1.0 / z) / (1.0 + ((1.0 - t) / (1.0 + t)) / z);
}
} // namespace

/**
    Each sample's solve (from the linearised start, at most three Newton
    steps) against the converged root of the same equations: at small
    signal the start is nearly exact, at large signal the steps land within
    the tolerance whenever they meet it.
*/
TEST (CATFilter, NewtonSolveReachesTheConvergedRoot)
{
    struct Case
    {
        float peak;
        float g, R, k;
        double tolerance;
    };
    for (const auto& c : { Case { 0.01f, 0.05f, 2.5f, 0.0f, 1.0e-6 }, Case { 0.01f, 0.3f, 0.5f, 0.2f, 1.0e-6 }, Case { 1.0f, 0.05f, 1.5f, 1.0f, 4.0e-3 },
                           Case { 3.0f, 0.3f, 0.5f, 0.2375f, 4.0e-3 } })
    {
        SCOPED_TRACE (testing::Message() << "peak " << c.peak << ", g " << c.g << ", R " << c.R << ", k " << c.k);
        const auto coefficients = CATFilter::Coefficients::fromGains (c.g, c.R, c.k);
        CATFilter::Model model;
        int converged = 0;
        for (int n = 0; n < 3000; ++n)
        {
            const auto x = c.peak * std::sin (0.03f * (float) n);
            const Eigen::Vector4d s = model.s.cast<double>();
            const auto steps = model.solve (x, coefficients);
            ASSERT_GE (steps, 1);
            ASSERT_LE (steps, CATFilter::maxNewtonSteps);
            const auto reference = convergedRoot (
                s, [&] (const Eigen::Vector4d& y) { return residuals (y, s, x, c.g, c.R, c.k); }, 20);
            const auto error = (model.y.cast<double>() - reference).cwiseAbs().maxCoeff();
            if (steps < CATFilter::maxNewtonSteps)
            {
                ++converged;
                ASSERT_LE (error, c.tolerance) << "sample " << n;
            }
            model.s = 2.0f * model.y - model.s;
        }
        EXPECT_GT (converged, 2900);
    }
}

/**
    At small signal the outputs are the linear state-variable pair: the
    four-pole low-pass and, by "Mode", the first section's low-, band- or
    high-pass, each through the 25 Hz DC blocker.
*/
TEST (CATFilter, SmallSignalIsTheLinearStateVariablePair)
{
    constexpr double fs = 48000.0;
    constexpr float peak = 1.0e-3f;
    for (const auto cutoff : { 500.0f, 4000.0f })
    {
        for (const auto damping : { 0.0f, 0.7f })
        {
            for (const auto mode : { 0.0f, 0.5f, 1.0f })
            {
                for (const auto f : { 200.0, 1500.0, 6000.0 })
                {
                    SCOPED_TRACE (testing::Message() << "cutoff " << cutoff << ", damping " << damping << ", mode " << mode << ", " << f << " Hz");
                    ProcessorBench bench ("RAM Filter", fs, 512);
                    bench.setParameter ("freq", cutoff);
                    bench.setParameter ("res", 0.3f);
                    bench.setParameter ("damp", damping);
                    bench.setParameter ("mode", mode);
                    bench.setInputConnected (1, false);
                    bench.prepare (fs, 512);
                    const auto numSamples = (int) (0.3 * fs);
                    const auto outputs = bench.run ({ sineSignal (1, numSamples, f, fs, peak), juce::AudioBuffer<float> (1, numSamples) });

                    const auto R = 2.0 * (1.25 - 0.3);
                    const auto k = 0.95 * R * R * damping;
                    const auto g = std::tan (juce::MathConstants<double>::pi * cutoff / fs);
                    const auto z = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * f / fs);
                    const auto Y = linearNodes (z, g, R, k);
                    const auto hp = 1.0 - k * Y[3] - R * Y[0] - Y[1];
                    const auto multiMode = mode == 0.0f ? Y[1] : (mode == 0.5f ? Y[0] : hp);

                    EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (outputs[0], 0, f, fs, peak) / std::abs (multiMode * dcBlocker (z, fs))), 0.0, 0.05);
                    EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (outputs[1], 0, f, fs, peak) / std::abs (Y[3] * dcBlocker (z, fs))), 0.0, 0.05);
                }
            }
        }
    }
}

/**
    "Mode" only mixes output 0: the four-pole output is the same at every
    mode, and output 0 at an intermediate mode is the quarter-sine
    cross-fade of the outputs at modes 0, 0.5 and 1.
*/
TEST (CATFilter, ModeCrossFadesTheFirstSection)
{
    const auto audio = noiseSignal (2, 4800, 0.9f);
    const auto silence = juce::AudioBuffer<float> (1, 4800);
    const auto runAt = [&] (float mode)
    {
        ProcessorBench bench ("RAM Filter", 48000.0, 480);
        bench.setParameter ("mode", mode);
        bench.setParameter ("damp", 0.5f);
        bench.prepare (48000.0, 480);
        return bench.run ({ audio, silence });
    };
    const auto low = runAt (0.0f);
    const auto band = runAt (0.5f);
    const auto high = runAt (1.0f);

    for (const auto mode : { 0.25f, 0.6f, 0.9f })
    {
        SCOPED_TRACE (mode);
        const auto mixed = runAt (mode);
        EXPECT_EQ (maxDifference (mixed[1], low[1]), 0.0f);

        const auto gains = CATFilter::modeGains (mode);
        auto expected = low[0];
        expected.applyGain (gains[0]);
        for (int ch = 0; ch < 2; ++ch)
        {
            expected.addFrom (ch, 0, band[0], ch, 0, 4800, gains[1]);
            expected.addFrom (ch, 0, high[0], ch, 0, 4800, gains[2]);
        }
        EXPECT_LE (maxDifference (mixed[0], expected), 1.0e-5f * (1.0f + expected.getMagnitude (0, 4800)));
    }

    const auto quarter = CATFilter::modeGains (0.25f);
    EXPECT_NEAR (quarter[0], std::sin (juce::MathConstants<float>::pi / 4.0f), 1.0e-6f);
    EXPECT_NEAR (quarter[1], std::sin (juce::MathConstants<float>::pi / 4.0f), 1.0e-6f);
    EXPECT_NEAR (quarter[2], 0.0f, 1.0e-7f);
}

/** The rational sine and the Pade tangent over the ranges they serve. */
TEST (CATFilter, SineAndTangentForms)
{
    for (auto theta = 0.0; theta <= juce::MathConstants<double>::halfPi; theta += 0.001)
        ASSERT_NEAR (CATFilter::sineApprox ((float) theta), std::sin (theta), 2.0e-6) << theta;
    for (auto theta = 0.001; theta <= juce::MathConstants<double>::pi * 0.49; theta += 0.001)
        ASSERT_NEAR (CATFilter::tanPade ((float) theta) / std::tan (theta), 1.0, 1.0e-4) << theta;
}

/** A non-finite value does not latch in the state: the channel resets and plays
 * on. */
TEST (CATFilter, NonFiniteValueResetsTheChannel)
{
    const auto coefficients = CATFilter::Coefficients::fromGains (0.2f, 1.0f, 0.5f);
    CATFilter::Model model;
    for (int n = 0; n < 100; ++n)
        model.process (0.5f, coefficients);
    model.process (std::numeric_limits<float>::quiet_NaN(), coefficients);
    EXPECT_TRUE (model.s.allFinite());
    for (int n = 0; n < 100; ++n)
        model.process (0.5f, coefficients);
    EXPECT_TRUE (model.y.allFinite() && model.s.allFinite());
    EXPECT_GT (std::abs (model.y[3]), 0.0f);
}
