#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/LotarFilter.h>

#include <gtest/gtest.h>

#include <Eigen/Dense>

using namespace ferrox::test;

namespace
{
double sigma (double z)
{
    return z / std::sqrt (1.0 + z * z);
}

/** The four stage equations in double precision. */
Eigen::Vector4d residuals (const Eigen::Vector4d& y, const Eigen::Vector4d& s, double g, double r, double a, double u0)
{
    const auto b = 1.0 - a;
    const auto u = u0 - r * y[3];
    Eigen::Vector4d F;
    F[0] = s[0] + g * (b * (sigma (u) - sigma (y[0])) + a * sigma (u - y[0])) - y[0];
    for (int k = 1; k < 4; ++k)
        F[k] = s[k] + g * (b * (sigma (y[k - 1]) - sigma (y[k])) + a * sigma (y[k - 1] - y[k])) - y[k];
    return F;
}

} // namespace

/**
    Every solve, started as in the filter from the previous sample's solution,
    lands on the root of the stage equations (within the step tolerance) once
    it meets its tolerance; at moderate settings it always meets it within the
    four steps.
*/
TEST (LotarFilter, NewtonStepsReachTheConvergedSolution)
{
    for (const auto g : { 1.0e-4f, 0.01f, 0.2f, 0.8f, juce::MathConstants<float>::halfPi })
    {
        for (const auto r : { 0.0f, 2.5f, 5.0f })
        {
            for (const auto a : { 0.0f, 0.5f, 1.0f })
            {
                for (const auto peak : { 0.05f, 1.0f })
                {
                    SCOPED_TRACE (testing::Message() << "g " << g << ", r " << r << ", age " << a << ", peak " << peak);
                    Lotar_Filter::Stages stages;
                    int converged = 0;
                    constexpr int numSamples = 2000;
                    for (int n = 0; n < numSamples; ++n)
                    {
                        const auto u0 = 5.0f * peak * std::sin (0.05f * (float) n);
                        const Eigen::Vector4d start (stages.y[0], stages.y[1], stages.y[2], stages.y[3]);
                        const Eigen::Vector4d s (stages.s[0], stages.s[1], stages.s[2], stages.s[3]);

                        const auto result = stages.solve (g, r, a, u0);
                        ASSERT_GE (result.steps, 1);
                        ASSERT_LE (result.steps, Lotar_Filter::maxNewtonSteps);

                        if (result.converged)
                        {
                            ++converged;
                            const auto reference = convergedRoot (start, [&] (const Eigen::Vector4d& y) { return residuals (y, s, g, r, a, u0); });
                            for (size_t k = 0; k < 4; ++k)
                                ASSERT_NEAR (stages.y[k], reference[(int) k], Lotar_Filter::newtonTolerance) << "sample " << n << ", stage " << k;
                        }
                        stages.advance();
                    }
                    if (g <= 0.2f && peak < 1.0f)
                        EXPECT_EQ (converged, numSamples);
                }
            }
        }
    }
}

/**
    Far below the cutoff every output has the gain 2.5 / (1 + 5 res). From a
    feedback gain of 4 on (res 0.8) the linear loop is unstable: the filter
    oscillates on its own, bounded by the saturations, so there is no small
    signal to measure.
*/
TEST (LotarFilter, SmallSignalGainBelowTheCutoff)
{
    constexpr double fs = 96000.0;
    constexpr float peak = 1.0e-3f;
    for (const auto res : { 0.0f, 0.2f, 0.5f, 0.75f })
    {
        for (const auto age : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "res " << res << ", age " << age);
            ProcessorBench bench ("Lotar Filter", fs, 512);
            bench.setParameter ("freq", 20000.0f);
            bench.setParameter ("res", res);
            bench.setParameter ("mode", age);
            bench.setInputConnected (1, false);
            bench.prepare (fs, 512);

            const auto numSamples = (int) (0.5 * fs);
            const auto outputs = bench.run ({ sineSignal (1, numSamples, 200.0, fs, peak), juce::AudioBuffer<float> (1, numSamples) });
            const auto expected = 2.5 / (1.0 + 5.0 * res);
            for (int port = 0; port < 3; ++port)
                EXPECT_NEAR (sineGain (outputs[(size_t) port], 0, 200.0, fs, peak) / expected, 1.0, 0.01) << "output " << port;
        }
    }
}

/** The stage gain saturates at pi / 2 and never falls below 0.0001. */
TEST (LotarFilter, StageGainLimits)
{
    const auto piOverFs = juce::MathConstants<float>::pi / 48000.0f;
    EXPECT_FLOAT_EQ (Lotar_Filter::stageGain (1000.0f, 0.0f, piOverFs), 1000.0f * piOverFs);
    EXPECT_FLOAT_EQ (Lotar_Filter::stageGain (1000.0f, 1.0f, piOverFs), 2000.0f * piOverFs);
    EXPECT_EQ (Lotar_Filter::stageGain (20000.0f, 2.0f, piOverFs), juce::MathConstants<float>::halfPi);
    EXPECT_EQ (Lotar_Filter::stageGain (1000.0f, 500.0f, piOverFs), juce::MathConstants<float>::halfPi);
    EXPECT_EQ (Lotar_Filter::stageGain (20.0f, -20.0f, piOverFs), 1.0e-4f);
    EXPECT_EQ (Lotar_Filter::stageGain (1000.0f, -500.0f, piOverFs), 1.0e-4f);
}

/**
    Without feedback the outputs are cascades of 2, 3 and 4 trapezoidal
    one-pole low-passes with the gain g = pi fc / fs (not prewarped):
    |H| = 2.5 / (1 + (tan (pi f / fs) / g)^2)^(n / 2).
*/
TEST (LotarFilter, OutputsAreTwoThreeAndFourPoles)
{
    constexpr double fs = 48000.0;
    constexpr float peak = 1.0e-3f;
    constexpr double cutoff = 1000.0;
    for (const auto f : { 200.0, 1000.0, 3000.0, 8000.0 })
    {
        SCOPED_TRACE (f);
        ProcessorBench bench ("Lotar Filter", fs, 512);
        bench.setParameter ("freq", (float) cutoff);
        bench.setParameter ("res", 0.0f);
        bench.setInputConnected (1, false);
        bench.prepare (fs, 512);
        const auto numSamples = (int) (0.25 * fs);
        const auto outputs = bench.run ({ sineSignal (1, numSamples, f, fs, peak), juce::AudioBuffer<float> (1, numSamples) });

        const auto g = juce::MathConstants<double>::pi * cutoff / fs;
        const auto onePole = 1.0 / std::sqrt (1.0 + juce::square (std::tan (juce::MathConstants<double>::pi * f / fs) / g));
        for (int port = 0; port < 3; ++port)
        {
            const auto expected = 2.5 * std::pow (onePole, port + 2);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (outputs[(size_t) port], 0, f, fs, peak) / expected), 0.0, 0.05) << "output " << port;
        }
    }
}

/**
    The two channels are solved side by side, each stopping after its own
    converged step: each channel of a stereo run is what that channel's
    signal gives through the filter alone, even where the two need different
    numbers of steps (a loud and a quiet signal near self-oscillation).
*/
TEST (LotarFilter, StereoChannelsAreEachSolvedAsIfAlone)
{
    constexpr double fs = 48000.0;
    constexpr int numSamples = 9600;
    auto stereo = noiseSignal (2, numSamples, 1.0f);
    const auto quiet = sineSignal (1, numSamples, 330.0, fs, 0.02f);
    stereo.copyFrom (1, 0, quiet, 0, 0, numSamples);
    const auto modulation = sineSignal (1, numSamples, 5.0, fs, 1.0f);

    const auto run = [&] (const juce::AudioBuffer<float>& audio)
    {
        ProcessorBench bench ("Lotar Filter", fs, 512);
        bench.setParameter ("res", 0.75f);
        bench.setParameter ("mode", 0.5f);
        bench.setParameter ("mod_depth", 0.4f);
        bench.prepare (fs, 512);
        return bench.run ({ audio, modulation });
    };
    EXPECT_EQ (differenceFromMonoRuns (stereo, run), 0.0f);
}
