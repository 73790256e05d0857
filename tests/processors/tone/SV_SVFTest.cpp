#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/SV_SVF.h>

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using namespace ferrox::test;

namespace
{
/** The refinement map y -> s + v (y) in double precision, with exact square
 * roots. */
Eigen::Array4d refinedEstimate (const Eigen::Array4d& y, const Eigen::Array4d& s, double x, double g, double k, bool bassBoost)
{
    auto p = 0.5 * (y[3] - (bassBoost ? x : 0.0));
    p = p * (1.0 + 0.18342824 * p * p);
    const auto fb = p / std::sqrt (1.0 + p * p);
    Eigen::Array4d R;
    R << x - y[0] - 2.0 * k * fb, y[0] - y[1], y[1] - y[2], y[2] - y[3];
    const Eigen::Array4d R2 = R * R;
    const Eigen::Array4d q = R * (1.0 + R2 * (0.16676994 + R2 * (0.008181999 + 0.00024315329 * R2)));
    const Eigen::Array4d t = q / (1.0 + q * q).sqrt();
    return s + g * (t + (1.0 - t * t) * R);
}

} // namespace

/** The estimate 1 / sqrt (a) against the exact value, over the range the
 * nonlinearity feeds it (a >= 1). */
TEST (SV_SVF, ReciprocalSquareRoot)
{
    for (auto a = 1.0f; a < 1.0e6f; a *= 1.01f)
    {
        const auto r = SV_SVF::reciprocalSqrt (Eigen::Array4f::Constant (a));
        ASSERT_NEAR (r[0] * std::sqrt (a), 1.0f, 1.0e-5f) << a;
    }
}

/**
    The linear predictor is the zero-delay solution of the linear cascade
    y_i = s_i + g (u_i - y_i), u_1 = x - k y_4, u_i = y_(i-1).
*/
TEST (SV_SVF, PredictorSolvesTheLinearCascade)
{
    for (const auto g : { 0.01f, 0.3f, 1.2f })
    {
        for (const auto k : { 0.0f, 1.5f, 4.0f })
        {
            SV_SVF::Stages stages;
            stages.s << 0.3f, -0.2f, 0.1f, 0.05f;
            const auto x = 0.7f;
            const auto y = stages.predict (x, g, k, false);
            std::array<float, 4> u { x - k * y[3], y[0], y[1], y[2] };
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (y[i], stages.s[i] + g * (u[(size_t) i] - y[i]), 2.0e-6f) << "g " << g << ", k " << k << ", stage " << i;

            // With bass boost the input term is scaled by (k - 1).
            const auto boosted = stages.predict (x, g, k, true);
            const auto unforced = stages.predict (0.0f, g, k, false);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (boosted[i] - unforced[i], (k - 1.0f) * (y[i] - unforced[i]), 1.0e-5f);
        }
    }
}

/**
    Repeated refinement from one state lands on the exact fixed point of the
    stage equations (with and without bass boost, at small and large
    signal); the filter's own sample, which stops refining once any one lane
    has settled, stays within about 1 % of it where the iteration contracts.
*/
TEST (SV_SVF, RefinementReachesTheFixedPoint)
{
    struct Case
    {
        float peak;
        float g, k;
        bool bassBoost;
        double sampleTolerance; // of the filter's own sample, relative to the peak
    };
    for (const auto& c : { Case { 0.01f, 0.01f, 0.0f, false, 1.0e-4 }, Case { 0.01f, 0.05f, 2.0f, true, 0.02 }, Case { 1.0f, 0.01f, 3.0f, false, 1.0e-3 },
                           Case { 2.0f, 0.05f, 4.0f, true, 0.02 } })
    {
        SCOPED_TRACE (testing::Message() << "peak " << c.peak << ", g " << c.g << ", k " << c.k << ", bass boost " << c.bassBoost);
        SV_SVF::Stages stages;
        double worst = 0.0;
        for (int n = 0; n < 3000; ++n)
        {
            const auto x = c.peak * std::sin (0.01f * (float) n);
            const Eigen::Array4d s = stages.s.cast<double>();
            const Eigen::Array4d exact = convergedRoot (s.matrix(), [&] (const Eigen::Vector4d& y)
                                                        { return (refinedEstimate (y.array(), s, x, c.g, c.k, c.bassBoost) - y.array()).matrix().eval(); })
                                             .array();

            if (n % 500 == 0)
            {
                Eigen::Array4f y = stages.predict (x, c.g, c.k, c.bassBoost);
                for (int pass = 0; pass < 60; ++pass)
                    y = stages.s + stages.refine (y, x, c.g, c.k, c.bassBoost);
                EXPECT_LE ((y.cast<double>() - exact).abs().maxCoeff(), 2.0e-6 * (1.0 + c.peak)) << "sample " << n;
            }

            int passes = 0;
            const auto y = stages.process (x, c.g, c.k, c.bassBoost, &passes);
            ASSERT_GE (passes, 1);
            ASSERT_LE (passes, SV_SVF::maxRefinementPasses);
            worst = juce::jmax (worst, (y.cast<double>() - exact).abs().maxCoeff());
        }
        EXPECT_LE (worst / c.peak, c.sampleTolerance);
    }
}

/** The stage gain: 20 Hz below, 0.075 x the oversampled rate above, 0.55 x the
 * cutoff in between. */
TEST (SV_SVF, StageGainLimits)
{
    const auto expected = [] (double f, double rate)
    {
        const auto w = juce::jmin (0.9, juce::MathConstants<double>::pi * 0.55 * f / rate);
        return (float) (w * (1.0 + 0.42643923 * w * w));
    };
    EXPECT_NEAR (SV_SVF::stageGain (1000.0f, 144000.0f), expected (1000.0, 144000.0), 1.0e-7f);
    EXPECT_NEAR (SV_SVF::stageGain (5.0f, 144000.0f), expected (20.0, 144000.0), 1.0e-8f);
    EXPECT_NEAR (SV_SVF::stageGain (1.0e9f, 144000.0f), expected (0.075 * 144000.0, 144000.0), 1.0e-6f);
    EXPECT_NEAR (SV_SVF::stageGain (std::numeric_limits<float>::infinity(), 192000.0f), expected (0.075 * 192000.0, 192000.0), 1.0e-6f);

    for (const auto& [rate, factor] :
         std::initializer_list<std::pair<double, int>> { { 44100.0, 3 }, { 48000.0, 3 }, { 88200.0, 2 }, { 96000.0, 2 }, { 176400.0, 1 }, { 192000.0, 1 } })
        EXPECT_EQ (SV_SVF::oversamplingFactorFor (rate), factor) << rate;
}

/** "Bass Boost" is a popup-menu toggle, on by default. */
TEST (SV_SVF, BassBoostIsAPopupToggle)
{
    ProcessorBench bench ("SV-SVF");
    auto* param = bench.processor().getVTS().getParameter ("bass_boost");
    ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
    EXPECT_EQ (param->getDefaultValue(), 1.0f);
    EXPECT_TRUE (bench.processor().getPopupMenuParams().contains ("bass_boost"));
}

/** A non-finite value does not latch in the stage states. */
TEST (SV_SVF, NonFiniteValueResetsTheStages)
{
    SV_SVF::Stages stages;
    for (int n = 0; n < 100; ++n)
        stages.process (0.5f, 0.05f, 3.0f, true);
    stages.process (std::numeric_limits<float>::quiet_NaN(), 0.05f, 3.0f, true);
    EXPECT_TRUE (stages.s.allFinite());
    Eigen::Array4f y;
    for (int n = 0; n < 100; ++n)
        y = stages.process (0.5f, 0.05f, 3.0f, true);
    EXPECT_TRUE (y.allFinite() && stages.s.allFinite());
    EXPECT_GT (std::abs (y[3]), 0.0f);
}

/**
    At small signal every sample takes one refinement pass, so the filter is
    linear: the prediction y_p = (I - g L)^-1 (s + g b x) of the linear
    cascade (L the cascade's coupling with the feedback k, b the input,
    scaled by k - 1 with bass boost), then y = s + 2 g (L y_p + c x) (the
    pass's small-signal form, c the input of the first difference: 1, or
    1 + k with bass boost, whose feedback saturates y_4 - x) and the state
    update s' = s + 2 (y - s). Its response, at the oversampled rate, against
    the outputs.
*/
TEST (SV_SVF, SmallSignalIsTheLinearisedCascade)
{
    using Complex = std::complex<double>;
    constexpr double fs = 48000.0;
    constexpr double osRate = 3.0 * fs;
    constexpr float peak = 1.0e-4f;
    for (const auto cutoff : { 500.0f, 2000.0f })
    {
        for (const auto res : { 0.0f, 0.5f })
        {
            for (const auto bassBoost : { false, true })
            {
                const auto g = (double) SV_SVF::stageGain (cutoff, (float) osRate);
                const auto k = 4.0 * res;
                Eigen::Matrix4d L;
                // clang-format off
                L << -1.0, 0.0, 0.0, -k,
                     1.0, -1.0, 0.0, 0.0,
                     0.0, 1.0, -1.0, 0.0,
                     0.0, 0.0, 1.0, -1.0;
                // clang-format on
                const Eigen::Matrix4d P = (Eigen::Matrix4d::Identity() - g * L).inverse();
                const Eigen::Vector4d b = g * P.col (0) * (bassBoost ? k - 1.0 : 1.0);
                Eigen::Vector4d c = Eigen::Vector4d::Zero();
                c[0] = bassBoost ? 1.0 + k : 1.0;
                const Eigen::Matrix4d C = Eigen::Matrix4d::Identity() + 2.0 * g * L * P;
                const Eigen::Vector4d D = 2.0 * g * (L * b + c);
                const Eigen::Matrix4d Phi = Eigen::Matrix4d::Identity() + 4.0 * g * L * P;
                const Eigen::Vector4d Gamma = 2.0 * D;

                for (const auto f : { 200.0, 1000.0, 3000.0 })
                {
                    SCOPED_TRACE (testing::Message() << "cutoff " << cutoff << ", res " << res << ", bass boost " << bassBoost << ", " << f << " Hz");
                    ProcessorBench bench ("SV-SVF", fs, 512);
                    bench.setParameter ("freq", cutoff);
                    bench.setParameter ("res", res);
                    bench.setParameter ("bass_boost", bassBoost ? 1.0f : 0.0f);
                    bench.setInputConnected (1, false);
                    bench.prepare (fs, 512);
                    const auto numSamples = (int) (0.4 * fs);
                    const auto outputs = bench.run ({ sineSignal (1, numSamples, f, fs, peak), juce::AudioBuffer<float> (1, numSamples) });

                    const auto z = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * f / osRate);
                    const Eigen::Matrix4cd resolvent = (z * Eigen::Matrix4cd::Identity() - Phi.cast<Complex>()).inverse();
                    const Eigen::Vector4cd H = C.cast<Complex>() * resolvent * Gamma.cast<Complex>() + D.cast<Complex>();
                    for (int port = 0; port < 3; ++port)
                        // The elliptic up- and down-samplers add their 0.1 dB passband
                        // ripple each.
                        EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (outputs[(size_t) port], 0, f, fs, peak) / std::abs (H[port + 1])), -0.1, 0.12)
                            << "output " << port;
                }
            }
        }
    }
}
