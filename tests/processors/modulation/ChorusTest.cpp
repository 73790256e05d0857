#include "ModulatedDelayTestSupport.h"

#include <thrum/dsp/SineOscillator.h>
#include <thrum/processors/modulation/Chorus.h>

using namespace modulated_delay_test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

/** A chorus on the bench whose modulation cable holds 0: every slow signal is 0 and every fast one 1. */
std::unique_ptr<ProcessorBench> chorusWithStillModulation (float depth, int delayType)
{
    auto bench = std::make_unique<ProcessorBench> ("Chorus", fs, blockSize);
    bench->setParameter ("depth", depth);
    bench->setParameter ("mix", 1.0f);
    bench->setParameter ("delay_type", (float) delayType);
    return bench;
}
} // namespace

TEST (Chorus, PulsesArriveAtTheDelayOfTheLfoLaw)
{
    // With the slow signals at 0 and the fast at 1 every voice delays by a + 1.95 b samples.
    struct Case
    {
        float depth;
        int delayType;
        double tolerance; // the bucket brigade's clock and filters smear the pulse more
    };
    for (const auto& c : { Case { 0.5f, 0, 0.3 }, Case { 1.0f, 0, 0.3 }, Case { 0.5f, 1, 2.0 }, Case { 1.0f, 1, 2.0 } })
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << ", type " << c.delayType);
        const auto a = c.depth * (float) fs * 0.0006f;
        const auto b = c.depth * (float) fs * 0.0002f;
        const auto expected = (double) Chorus::voiceDelay (0.0f, 1.0f, a, b);
        EXPECT_NEAR (expected, a + 1.95 * b, 1.0e-4);

        // The filters alone (depth 0) give the pulse's shape and its small offset.
        const auto reference = chorusWithStillModulation (0.0f, c.delayType);
        const auto bench = chorusWithStillModulation (c.depth, c.delayType);
        const auto length = 2 * (int) fs;
        const std::vector<int> at { (int) fs, (int) fs + 4000 }; // past the depth ramps
        const Signals inputs { pulses (length, at), silence (length) };
        const auto base = reference->run (inputs)[0];
        const auto out = bench->run (inputs)[0];

        for (int ch = 0; ch < 2; ++ch)
            for (const auto p : at)
            {
                // Clean lines: measured from the filters' own pulse. The bucket brigade
                // runs about a sample short and its filters add about as much.
                auto measured = arrival (out, ch, p + 5, p + 100) - p;
                if (c.delayType == 0)
                    measured -= arrival (base, ch, p - 4, p + 16) - p;
                EXPECT_NEAR (measured, expected, c.tolerance) << "channel " << ch;
            }
    }
}

TEST (Chorus, MonoInGivesTwoChannelsAndMixZeroIsDry)
{
    ProcessorBench bench ("Chorus", fs, blockSize);
    bench.setInputConnected (1, false);
    bench.prepare (fs, blockSize);
    const auto input = noise ((int) fs);

    const auto wet = bench.run ({ input })[0];
    ASSERT_EQ (wet.getNumChannels(), 2);
    double difference = 0.0;
    for (int n = (int) fs / 2; n < (int) fs; ++n)
        difference += std::abs (wet.getSample (0, n) - wet.getSample (1, n));
    EXPECT_GT (difference, 1.0); // each channel has LFOs of its own

    bench.setParameter ("mix", 0.0f);
    const auto dry = bench.run ({ input })[0];
    ASSERT_EQ (dry.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = (int) (0.1 * fs); n < (int) fs; ++n) // after the mixer's ramp
            ASSERT_NEAR (dry.getSample (ch, n), input.getSample (0, n), 1.0e-6f) << ch << " " << n;
}

TEST (Chorus, TypeSwitchAndBypassLeaveNoTail)
{
    // At full depth the voices hold up to about 75 samples: without a clear they ring on.
    expectSwitchAndBypassClearTheLines ([] (int type) { return chorusWithStillModulation (1.0f, type); }, 0.1);
}

TEST (Chorus, ModulationOutputStartsFromTheLfoPhases)
{
    ProcessorBench bench ("Chorus", fs, blockSize);
    bench.setInputConnected (0, false);
    bench.setInputConnected (1, false);
    bench.prepare (fs, blockSize);
    bench.process ({ silence (blockSize) });

    // The rate laws 1000^r x 0.005 Hz and 80^r x 0.5 Hz.
    for (const auto& [rate, slow, fast] : { std::tuple { 0.0f, 0.005, 0.5 }, std::tuple { 0.5f, 0.1581, 4.4721 }, std::tuple { 1.0f, 5.0, 40.0 } })
    {
        EXPECT_NEAR (Chorus::lfoFrequencies (rate).first, slow, 1.0e-4 * slow) << rate;
        EXPECT_NEAR (Chorus::lfoFrequencies (rate).second, fast, 1.0e-4 * fast) << rate;
    }

    // Voice 0 of the left channel: slow and fast LFO from (sin, cos) of -pi/3 at the default rate.
    const auto [slowHz, fastHz] = Chorus::lfoFrequencies (0.5f);

    const auto& modulation = bench.getOutput (1);
    ASSERT_EQ (modulation.getNumSamples(), blockSize);
    EXPECT_FLOAT_EQ (modulation.getSample (0, 0), 0.49999997f);
    for (int n = 0; n < blockSize; ++n)
    {
        // cos (phi + 2 pi f n / fs) for phi = -pi/3, averaged over the two LFOs.
        const auto phase = [&] (double f) { return std::cos (-juce::MathConstants<double>::pi / 3.0 + juce::MathConstants<double>::twoPi * f * n / fs); };
        ASSERT_NEAR (modulation.getSample (0, n), 0.5 * (phase (slowHz) + phase (fastHz)), 2.0e-4) << n;
    }

    // No audio input: one channel of silence.
    EXPECT_EQ (bench.getOutput (0).getNumChannels(), 1);
    EXPECT_EQ (bench.getOutput (0).getMagnitude (0, 0, blockSize), 0.0f);
}

TEST (Chorus, ModulationOutputCarriesTheCableAverage)
{
    ProcessorBench bench ("Chorus", fs, blockSize);
    juce::AudioBuffer<float> cable (2, blockSize);
    for (int n = 0; n < blockSize; ++n)
    {
        cable.setSample (0, n, 0.2f);
        cable.setSample (1, n, 0.6f);
    }
    bench.process ({ noise (blockSize), cable });
    const auto& modulation = bench.getOutput (1);
    for (int n = 0; n < blockSize; ++n)
        ASSERT_FLOAT_EQ (modulation.getSample (0, n), 0.4f);
}
