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
    // The last two: the highest cutoff (tan (0.49 pi)) at full resonance and
    // damping, and the strongest global feedback (no resonance, full damping).
    for (const auto& c : { Case { 0.01f, 0.05f, 2.5f, 0.0f, 1.0e-6 }, Case { 0.01f, 0.3f, 0.5f, 0.2f, 1.0e-6 }, Case { 1.0f, 0.05f, 1.5f, 1.0f, 4.0e-3 },
                           Case { 3.0f, 0.3f, 0.5f, 0.2375f, 4.0e-3 }, Case { 3.0f, 31.82f, 0.5f, 0.2375f, 4.0e-3 }, Case { 2.0f, 2.0f, 2.5f, 5.9375f, 4.0e-3 } })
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
    The Newton step's elimination against a general solve of the same
    Jacobian in double precision, over the whole range of its entries: d from
    0 (a saturated node) up to the largest g, every resonance and damping.
*/
TEST (CATFilter, JacobianStepMatchesAGeneralSolve)
{
    juce::Random random (0x1acb);
    for (int trial = 0; trial < 2000; ++trial)
    {
        const auto g = trial % 4 == 0 ? 31.82f : 0.001f + 4.0f * random.nextFloat();
        const auto R = 2.0f * (1.25f - random.nextFloat());
        const auto k = 0.95f * R * R * random.nextFloat();
        Eigen::Array4f d, r;
        for (int i = 0; i < 4; ++i)
        {
            d[i] = trial % 7 == 0 && i == trial % 4 ? 0.0f : g * random.nextFloat();
            r[i] = 2.0f * random.nextFloat() - 1.0f;
        }
        Eigen::Matrix4d J;
        // clang-format off
        J << 1.0 + R * d[0], d[0], 0.0, k * d[0],
             -d[1], 1.0, 0.0, 0.0,
             0.0, -d[2], 1.0 + R * d[2], d[2],
             0.0, 0.0, -d[3], 1.0;
        // clang-format on
        const Eigen::Vector4d reference = J.cast<double>().fullPivLu().solve (r.cast<double>().matrix());
        const Eigen::Vector4d delta = CATFilter::solveJacobian (d, r, R, k).cast<double>();
        ASSERT_LE ((delta - reference).cwiseAbs().maxCoeff(), 1.0e-5 * (1.0 + reference.cwiseAbs().maxCoeff()))
            << "trial " << trial << ", g " << g << ", R " << R << ", k " << k;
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
    The coefficients are rebuilt only when a control moves: after a step of
    any one control (the modulation included) the small-signal response is
    the linear one at the new value.
*/
TEST (CATFilter, ResponseFollowsEachControlChange)
{
    constexpr double fs = 48000.0;
    constexpr float peak = 1.0e-3f;
    constexpr double f = 1500.0;
    struct Control
    {
        const char* id;
        float before, after;
    };
    struct Settings
    {
        float cutoff = 1000.0f, resonance = 0.3f, damping = 0.4f, octaves = 0.0f;
    };
    for (const auto& change : { Control { "freq", 500.0f, 4000.0f }, Control { "res", 0.3f, 0.8f }, Control { "damp", 0.0f, 0.7f },
                                Control { "mod_depth", 0.0f, 0.25f } })
    {
        SCOPED_TRACE (change.id);
        ProcessorBench bench ("RAM Filter", fs, 512);
        const Settings base;
        bench.setParameter ("freq", base.cutoff);
        bench.setParameter ("res", base.resonance);
        bench.setParameter ("damp", base.damping);
        bench.setParameter ("mod_depth", 0.0f);
        bench.setParameter (change.id, change.before);
        bench.prepare (fs, 512);
        // A constant modulation of 1: the depth alone sets the octaves (8 per unit of depth).
        const auto numSamples = (int) (0.6 * fs);
        const Signals inputs { sineSignal (1, numSamples, f, fs, peak), constantSignal (1, numSamples, 1.0f) };
        const auto half = numSamples / 2;
        juce::AudioBuffer<float> lpf4 (1, half);
        for (int start = 0; start < numSamples; start += 512)
        {
            if (start >= half && start - 512 < half)
                bench.setParameter (change.id, change.after);
            const auto length = juce::jmin (512, numSamples - start);
            bench.process (inputs, start, length);
            if (start >= half)
                lpf4.copyFrom (0, start - half, bench.getOutput (1), 0, 0, juce::jmin (length, half - (start - half)));
        }

        Settings now;
        const auto value = (double) change.after;
        if (juce::String (change.id) == "freq")
            now.cutoff = (float) value;
        else if (juce::String (change.id) == "res")
            now.resonance = (float) value;
        else if (juce::String (change.id) == "damp")
            now.damping = (float) value;
        else
            now.octaves = 8.0f * (float) value;
        const auto R = 2.0 * (1.25 - now.resonance);
        const auto k = 0.95 * R * R * now.damping;
        const auto g = std::tan (juce::MathConstants<double>::pi * now.cutoff * std::exp2 (now.octaves) / fs);
        const auto z = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * f / fs);
        const auto expected = std::abs (linearNodes (z, g, R, k)[3] * dcBlocker (z, fs));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (lpf4, 0, f, fs, peak) / expected), 0.0, 0.05);
    }
}

/**
    The channels of a stereo input run side by side, but each takes the
    Newton steps it would take alone: every channel of a stereo run equals a
    mono run of that channel, for a hot signal (several steps per sample,
    often not the same number in both channels) while the controls move.
*/
TEST (CATFilter, StereoChannelsMatchTheirMonoRuns)
{
    constexpr int blockSize = 480;
    constexpr int numSamples = 48 * blockSize;
    auto stereo = noiseSignal (2, numSamples, 2.5f);
    const auto tone = sineSignal (1, numSamples, 150.0, 48000.0, 1.5f);
    stereo.addFrom (1, 0, tone, 0, 0, numSamples);
    const auto control = sineSignal (1, numSamples, 2.0, 48000.0, 0.3f);

    const auto runWith = [&] (const juce::AudioBuffer<float>& audio)
    {
        ProcessorBench bench ("RAM Filter", 48000.0, blockSize);
        bench.setParameter ("mod_depth", 0.7f);
        bench.prepare (48000.0, blockSize);
        const Signals inputs { audio, control };
        std::array<juce::AudioBuffer<float>, 2> outputs;
        for (auto& output : outputs)
            output.setSize (audio.getNumChannels(), numSamples);
        for (int block = 0; block < numSamples / blockSize; ++block)
        {
            // Every control steps every few blocks, so the smoothers ramp most of the time.
            const auto phase = (float) (block % 8) / 7.0f;
            bench.setParameter ("freq", 100.0f + 5000.0f * phase);
            bench.setParameter ("res", 1.0f - phase);
            bench.setParameter ("damp", block % 3 == 0 ? 1.0f : 0.2f);
            bench.setParameter ("mode", phase);
            bench.process (inputs, block * blockSize, blockSize);
            for (int port = 0; port < 2; ++port)
                for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                    outputs[(size_t) port].copyFrom (ch, block * blockSize, bench.getOutput (port), ch, 0, blockSize);
        }
        return outputs;
    };

    EXPECT_LE (differenceFromMonoRuns (stereo, runWith, 0.1f), 1.0e-6f);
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
