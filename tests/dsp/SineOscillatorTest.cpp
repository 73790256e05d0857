#include <thrum/dsp/SineOscillator.h>

#include <gtest/gtest.h>

#include <cmath>

TEST (SineOscillator, StartsAtZeroRisingAndFollowsTheClosedForm)
{
    // The coupled pair is an exact rotation by w = 2 pi f / fs: y[n] = sin (n w) / cos (w / 2),
    // and -x[n] = cos ((n - 1/2) w) / cos (w / 2), the cosine half a step behind.
    struct Case
    {
        float frequencyHz;
        double sampleRate;
    };
    for (const auto& c : { Case { 1.0f, 48000.0 }, Case { 5.0f, 44100.0 }, Case { 440.0f, 48000.0 }, Case { 3000.0f, 96000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.frequencyHz << " Hz at " << c.sampleRate);
        ferrox::SineOscillator lfo;
        lfo.setFrequency (c.frequencyHz);
        lfo.prepare (c.sampleRate);

        const auto e = (double) lfo.getIncrement();
        EXPECT_FLOAT_EQ ((float) e, 2.0f * std::sin (juce::MathConstants<float>::pi * c.frequencyHz / (float) c.sampleRate));

        // The frequency the single-precision increment really gives.
        const auto w = 2.0 * std::asin (e / 2.0);
        const auto amplitude = 1.0 / std::cos (w / 2.0);
        const auto numSamples = (int) (3.0 * c.sampleRate / c.frequencyHz);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto [sine, cosine] = lfo.processQuadrature();
            ASSERT_NEAR (sine, amplitude * std::sin (n * w), 2.0e-4) << n;
            ASSERT_NEAR (cosine, amplitude * std::cos ((n - 0.5) * w), 2.0e-4) << n;
        }
    }
}

TEST (SineOscillator, PrepareRestartsTheCycleAndAFrequencyChangeKeepsThePhase)
{
    ferrox::SineOscillator lfo;
    lfo.setFrequency (100.0f);
    lfo.prepare (48000.0);
    EXPECT_EQ (lfo.processSample(), 0.0f);
    EXPECT_GT (lfo.processSample(), 0.0f);

    for (int n = 0; n < 100; ++n)
        lfo.processSample();
    const auto before = lfo.processSample();
    lfo.setFrequency (200.0f);
    EXPECT_NEAR (lfo.processSample(), before, 0.03f); // no jump

    lfo.prepare (48000.0);
    EXPECT_EQ (lfo.processSample(), 0.0f);
}
