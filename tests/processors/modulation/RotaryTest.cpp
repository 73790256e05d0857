/*
 * Checks how Rotary adapts to the sample rate and what its depth and modulation input do to the
 * output. The first test reads the prepared values from the processor itself; the others send
 * tones or DC through a ProcessorBench. DC makes the amplitude modulation directly visible,
 * because the output then follows the gain, and range reads its extremes. Start-up samples are
 * skipped wherever a level is measured.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/Rotary.h>

#include <cmath>

namespace
{
using ferrox::test::ProcessorBench;
using ferrox::test::TestSignal;

juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);
    return b;
}

std::pair<float, float> range (const juce::AudioBuffer<float>& b, int channel, int from)
{
    // Starting from a real sample keeps the result independent of any assumed limits, but from
    // must lie inside the buffer.
    auto lo = b.getSample (channel, from), hi = lo;
    for (int n = from; n < b.getNumSamples(); ++n)
    {
        lo = juce::jmin (lo, b.getSample (channel, n));
        hi = juce::jmax (hi, b.getSample (channel, n));
    }
    return { lo, hi };
}
} // namespace

TEST (Rotary, AllpassStagesGrowWithTheSquareRootOfTheRate)
{
    struct Case
    {
        double sampleRate;
        int stages;
    };
    // The counts fit 4 x sqrt (rate / 48000), rounded: 96 kHz gives 5.66 and so 6, 22.05 kHz gives
    // 2.71 and so 3.
    for (const auto& c : { Case { 22050.0, 3 }, Case { 44100.0, 4 }, Case { 48000.0, 4 }, Case { 96000.0, 6 }, Case { 192000.0, 8 } })
    {
        SCOPED_TRACE (c.sampleRate);
        EXPECT_EQ (Rotary::numAllpassStages (c.sampleRate), c.stages);

        Rotary rotary;
        rotary.prepareProcessing (c.sampleRate, 256);
        EXPECT_EQ (rotary.getNumAllpassStages(), c.stages);
        // 0.6 ms in samples, 28.8 at 48 kHz.
        EXPECT_FLOAT_EQ (rotary.getDelayScale(), 0.0006f * (float) c.sampleRate);
        // The taps' low-pass stays below Nyquist at every rate.
        EXPECT_LT (rotary.getTapCutoff(), 0.5f * (float) c.sampleRate);
        // At 22.05 kHz Nyquist is 11025 Hz, so the usual 12000 Hz can't be used there and just the
        // upper bound is checked.
        if (c.sampleRate > 30000.0)
            EXPECT_EQ (rotary.getTapCutoff(), 12000.0f);
    }
}

TEST (Rotary, DepthZeroIsAStaticAllpass)
{
    // No amplitude modulation, no taps: every frequency keeps its level.
    for (const auto freq : { 60.0, 440.0, 3000.0, 12000.0 })
    {
        SCOPED_TRACE (freq);
        ProcessorBench bench ("Rotary", 48000.0, 512);
        bench.setParameter ("depth", 0.0f);
        bench.setInputConnected (1, false);
        bench.prepare (48000.0, 512);

        auto inputs = bench.makeInputs (TestSignal::Sine, 1, 48000);
        for (int n = 0; n < 48000; ++n)
            inputs[0].setSample (0, n, (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * n / 48000.0));
        const auto out = bench.run (inputs);

        double in = 0.0, outEnergy = 0.0;
        // Only the second half counts, after the start-up has died away. Its 0.5 s hold whole
        // periods of all four tones, 30 of them at 60 Hz, so the energies compare without a
        // partial cycle.
        for (int n = 24000; n < 48000; ++n)
        {
            in += std::pow (inputs[0].getSample (0, n), 2.0);
            outEnergy += std::pow (out[0].getSample (0, n), 2.0);
        }
        EXPECT_NEAR (std::sqrt (outEnergy / in), 1.0, 2.0e-3);
    }
}

TEST (Rotary, FullDepthAmplitudeSwingsBetweenPointFifteenAndOne)
{
    // DC passes the all-passes and both taps whole: at full depth the wet
    // path is the two taps' sum, 2 x DC, times a gain that swings 0.15..1.
    // In stereo the second channel swings in opposite phase.
    ProcessorBench bench ("Rotary", 48000.0, 512);
    bench.setParameter ("depth", 1.0f);
    bench.setParameter ("rate", 1.0f);
    bench.setParameter ("stereo", 1.0f);
    bench.setInputConnected (1, false);
    bench.prepare (48000.0, 512);

    auto inputs = bench.makeInputs (TestSignal::Sine, 1, 96000);
    // 0.5 is chosen so that the two taps sum to 1 and the output equals the gain itself.
    inputs[0] = constant (1, 96000, 0.5f);
    const auto out = bench.run (inputs);
    ASSERT_EQ (out[0].getNumChannels(), 2);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The range skips 0.5 s for settling and then covers 1.5 periods at 1 Hz, enough to meet
        // both extremes in either channel.
        const auto [lo, hi] = range (out[0], ch, 24000);
        EXPECT_NEAR (lo, 0.15f, 2.0e-3f) << ch;
        EXPECT_NEAR (hi, 1.0f, 2.0e-3f) << ch;
    }

    // A quarter period in (LFO at its top): channel 0 loud, channel 1 quiet.
    EXPECT_NEAR (out[0].getSample (0, 48000 + 12000), 1.0f, 2.0e-3f);
    EXPECT_NEAR (out[0].getSample (1, 48000 + 12000), 0.15f, 2.0e-3f);
}

TEST (Rotary, ModulationInputIsClippedOnlyWhileProcessing)
{
    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed);
        ProcessorBench bench ("Rotary", 48000.0, 512);
        bench.setBypassed (bypassed);
        auto inputs = bench.makeInputs (TestSignal::Sine, 1, 512);
        // Replaces the generated cable with a constant 3, beyond the -1..1 range: it leaves output
        // 1 as 1 while processing and as 3 in bypass.
        inputs[1] = constant (1, 512, 3.0f);
        bench.process (inputs);
        EXPECT_EQ (bench.getOutput (1).getSample (0, 100), bypassed ? 3.0f : 1.0f);
    }
}
