/*
 * Runs Phaser8 on a fixed two-channel signal and checks its three mono outputs: the last stage,
 * the feedback stage and the modulation. makeSignals supplies the audio and a constant cable, and
 * mono gives the channel average that the expected values start from. The tests set modulation or
 * feedback to zero to isolate one part of the signal path, or compare two benches fed with the
 * same audio.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/Phaser8.h>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double fs = 48000.0;
// 0.1 s, or ten whole blocks of 480 samples.
constexpr int length = 4800;

/** Two different audio channels and a constant modulation cable. */
Signals makeSignals (float modulation)
{
    // Seeded on every call, so separate benches receive identical audio and can be compared
    // exactly.
    juce::Random random (5);
    juce::AudioBuffer<float> in (2, length);
    for (int n = 0; n < length; ++n)
    {
        in.setSample (0, n, 0.8f * std::sin (0.03f * (float) n));
        // Peaks of 1.5 drive the saturation well out of its linear range, and noise against a sine
        // makes the average differ from either channel.
        in.setSample (1, n, 1.5f * (2.0f * random.nextFloat() - 1.0f));
    }
    juce::AudioBuffer<float> mod (1, length);
    for (int n = 0; n < length; ++n)
        mod.setSample (0, n, modulation);
    return { in, mod };
}

float mono (const Signals& s, int n)
{
    return 0.5f * (s[0].getSample (0, n) + s[0].getSample (1, n));
}
} // namespace

TEST (Phaser8, OutputsAreNamedAndOneChannelEach)
{
    Phaser8 phaser;
    // The tests below index their results in this port order: 0, 1, 2.
    EXPECT_EQ (phaser.getPortName (0, false), "Stage 8 Output");
    EXPECT_EQ (phaser.getPortName (1, false), "Stage 1 Output");
    EXPECT_EQ (phaser.getPortName (2, false), "Modulation Output");

    ProcessorBench bench ("Phaser8", fs, 480);
    const auto out = bench.run (makeSignals (0.2f));
    for (int port = 0; port < 3; ++port)
        EXPECT_EQ (out[(size_t) port].getNumChannels(), 1) << port;
}

TEST (Phaser8, ModulationAtZeroGivesTheFeedbackStageOnBothOutputs)
{
    ProcessorBench bench ("Phaser8", fs, 480);
    bench.setParameter ("modulation", 0.0f);
    bench.setInputConnected (1, false);
    bench.prepare (fs, 480); // no ramp from the default
    const auto out = bench.run (makeSignals (0.0f));
    for (int n = 0; n < length; ++n)
        ASSERT_EQ (out[0].getSample (0, n), out[1].getSample (0, n)) << n;
    // Two silent outputs would also be equal, so a real signal is required.
    EXPECT_GT (out[0].getMagnitude (0, 0, length), 0.1f);
}

TEST (Phaser8, WithoutFeedbackTheFeedbackStageIsTheSaturatedMonoAverage)
{
    ProcessorBench bench ("Phaser8", fs, 480);
    bench.setParameter ("feedback", 0.0f);
    bench.setInputConnected (1, false);
    bench.prepare (fs, 480);
    const auto in = makeSignals (0.0f);
    const auto out = bench.run (in);
    for (int n = 0; n < length; ++n)
    {
        const auto x = mono (in, n);
        // The saturation curve stays within -1..1: x = 1 gives 0.707, while small x passes almost
        // unchanged.
        ASSERT_NEAR (out[1].getSample (0, n), x / std::sqrt (1.0f + x * x), 1.0e-4f) << n;
    }
}

TEST (Phaser8, CableIsClippedWhileProcessingAndPassedUnclippedWhileBypassed)
{
    // A cable at 3 must act exactly like one at 1, in the audio as well as on the modulation
    // output.
    ProcessorBench hot ("Phaser8", fs, 480), full ("Phaser8", fs, 480);
    const auto hotOut = hot.run (makeSignals (3.0f));
    const auto fullOut = full.run (makeSignals (1.0f));
    for (int n = 0; n < length; ++n)
    {
        ASSERT_EQ (hotOut[2].getSample (0, n), 1.0f);
        ASSERT_EQ (hotOut[0].getSample (0, n), fullOut[0].getSample (0, n)) << "the control of a clipped cable";
    }

    // In bypass both audio outputs carry the plain mono average, without saturation, and the cable
    // keeps its 3.
    hot.setBypassed (true);
    const auto in = makeSignals (3.0f);
    const auto bypassed = hot.run (in);
    for (int n = 0; n < length; ++n)
    {
        ASSERT_EQ (bypassed[2].getSample (0, n), 3.0f);
        ASSERT_FLOAT_EQ (bypassed[0].getSample (0, n), mono (in, n));
        ASSERT_FLOAT_EQ (bypassed[1].getSample (0, n), mono (in, n));
    }
}

TEST (Phaser8, LfoStartsAtZeroRisingAndRunsWithoutAudio)
{
    ProcessorBench bench ("Phaser8", fs, 480);
    bench.setInputConnected (0, false);
    bench.setInputConnected (1, false);
    bench.process (makeSignals (0.0f), 0, 480);
    const auto& lfo = bench.getOutput (2);
    // A sine from 0, rising, through the table 2 ((v + 1) / 2)^(2^-1/4) - 1.
    const auto shaped = [] (double v) { return 2.0 * std::pow ((v + 1.0) / 2.0, std::pow (2.0, -0.25)) - 1.0; };
    for (int n = 0; n < 480; ++n)
        ASSERT_NEAR (lfo.getSample (0, n), shaped (std::sin (juce::MathConstants<double>::twoPi * n / fs)), 1.0e-3) << n;
    EXPECT_EQ (bench.getOutput (0).getMagnitude (0, 480), 0.0f);
    EXPECT_EQ (bench.getOutput (1).getMagnitude (0, 480), 0.0f);
}
