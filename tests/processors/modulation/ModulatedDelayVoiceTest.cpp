#include <gtest/gtest.h>

#include <thrum/dsp/FilteredDelayLine.h>
#include <thrum/processors/modulation/ModulatedDelay.h>

#include <cmath>
#include <limits>

using ferrox::modulation::DelayType;
using ferrox::modulation::ModulatedDelayVoice;

// The voice's clean line reads its fifth-order Lagrange windows four delays
// at a time; it must stay the general Lagrange line with its 10 kHz low-pass,
// over sweeps that cross the two-sample shift of the window, the clamps at
// both ends and a delay that is not a number.
TEST (ModulatedDelayVoice, CleanLineFollowsTheLagrangeLineItStandsFor)
{
    constexpr double fs = 48000.0;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float (*delay) (int n, float nan);
    };
    const Case cases[] {
        { "slow sweep across the window shift", [] (int n, float) { return 4.0f + 3.5f * std::sin (0.002f * (float) n); } },
        { "flanger-like sweep", [] (int n, float) { return 500.0f + 450.0f * std::sin (0.0007f * (float) n); } },
        { "negative and not a number", [] (int n, float notANumber) { return n % 97 == 0 ? notANumber : -3.0f + 6.0f * std::sin (0.01f * (float) n); } },
        { "beyond the longest delay", [] (int n, float) { return n < 300 ? 1.0e9f : 262143.5f + (float) (n % 3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ModulatedDelayVoice voice;
        voice.prepare (fs, 512);
        voice.updateCoefficients (DelayType::Clean);

        ferrox::FilteredDelayLine reference { ModulatedDelayVoice::maximumDelaySamples };
        reference.prepare ({ fs, 512, 1 });
        reference.filter.setCutoffFrequency (10000.0f);

        double worst = 0.0;
        for (int n = 0; n < 4000; ++n)
        {
            const auto u = std::sin (0.05f * (float) n) + 0.3f * std::sin (0.31f * (float) n);
            const auto d = c.delay (n, nan);
            const auto got = voice.process (DelayType::Clean, u, d);

            reference.setDelay (std::isnan (d) ? d : juce::jlimit (0.0f, (float) ModulatedDelayVoice::maximumDelaySamples, d));
            reference.pushSample (0, u);
            const auto expected = reference.popSample (0);
            ASSERT_TRUE (std::isfinite (got)) << "sample " << n;
            worst = std::max (worst, (double) std::abs (got - expected));
        }
        EXPECT_LT (worst, 2.0e-6);
    }
}
