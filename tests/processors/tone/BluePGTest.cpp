#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/BluePG.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

namespace
{
/** A 300 Hz tone through the gate with a constant Level input. */
juce::AudioBuffer<float> gateWithLevel (float level, float depth = 1.0f, float gate = 0.5f)
{
    constexpr int numSamples = 9600;
    ProcessorBench bench ("Blue-PG", 48000.0, 480);
    bench.setParameter ("depth", depth);
    bench.setParameter ("gate", gate);
    bench.prepare (48000.0, 480);
    return bench.run ({ sineSignal (1, numSamples, 300.0, 48000.0, 0.1f), constantSignal (1, numSamples, level) })[0];
}
} // namespace

TEST (BluePG, ResistanceLaws)
{
    EXPECT_NEAR (BluePG::gateResistance (1.0f), 5.0e3f, 1.0f);
    EXPECT_NEAR (BluePG::gateResistance (0.0f), 5.0e6f, 5.0f);
    EXPECT_NEAR (BluePG::gateResistance (0.5f), 1.5e5f, 1.5e3f);

    // A level of 1 or more opens the gate; a negative one acts as 0; depth 0 always opens it.
    EXPECT_EQ (BluePG::levelResistance (1.0f, 1.0f), 1000.0f);
    EXPECT_EQ (BluePG::levelResistance (7.0f, 0.5f), 1000.0f);
    EXPECT_EQ (BluePG::levelResistance (-0.5f, 1.0f), BluePG::levelResistance (0.0f, 1.0f));
    EXPECT_NEAR (BluePG::levelResistance (0.0f, 1.0f), 1.0e6f, 1.0f);
    EXPECT_EQ (BluePG::levelResistance (0.0f, 0.0f), 1000.0f);
    EXPECT_NEAR (BluePG::levelResistance (0.5f, 1.0f), 1.0e5f, 1.0e3f);
}

TEST (BluePG, TheLevelInputOpensAndClosesTheGate)
{
    const auto open = gateWithLevel (1.0f);
    const auto closed = gateWithLevel (0.0f);

    EXPECT_EQ (maxDifference (gateWithLevel (3.0f), open), 0.0f) << "levels above full act as full";
    EXPECT_EQ (maxDifference (gateWithLevel (-2.0f), closed), 0.0f) << "negative levels act as 0";

    const auto openGain = sineGain (open, 0, 300.0, 48000.0, 0.1);
    const auto closedGain = sineGain (closed, 0, 300.0, 48000.0, 0.1);
    EXPECT_GT (openGain, 0.3);
    EXPECT_LT (closedGain, 0.1 * openGain);

    // Depth 0 keeps the gate open whatever the level.
    EXPECT_EQ (maxDifference (gateWithLevel (0.0f, 0.0f), open), 0.0f);
}

/** The level output is the Level input's channel mean, exactly, and the audio never reaches it. */
TEST (BluePG, TheLevelOutputIsTheLevelInputMean)
{
    ProcessorBench bench ("Blue-PG", 48000.0, 256);
    const auto level = noiseSignal (2, 1024, 1.0f, 21);
    const auto outputs = bench.run ({ noiseSignal (2, 1024, 1.0f), level });

    ASSERT_EQ (outputs[1].getNumChannels(), 1);
    for (int n = 0; n < 1024; ++n)
        ASSERT_EQ (outputs[1].getSample (0, n), (level.getSample (0, n) + level.getSample (1, n)) * 0.5f) << n;
}

/**
    Without a Level cable the level follows the audio's envelope: a step
    rises with the time constant "speed" / 10 and falls with "speed" x 10.
*/
TEST (BluePG, WithoutALevelCableTheFollowerIsTimedBySpeed)
{
    constexpr double fs = 48000.0;
    for (const auto speedMs : { 0.5f, 5.0f, 50.0f })
    {
        SCOPED_TRACE (speedMs);
        ProcessorBench bench ("Blue-PG", fs, 256);
        bench.setParameter ("speed", speedMs);
        bench.setInputConnected (1, false);

        const auto attackSamples = (int) std::round (0.1 * speedMs * fs / 1000.0);
        const auto releaseSamples = (int) std::round (10.0 * speedMs * fs / 1000.0);
        const auto riseLength = juce::jmax (4800, 10 * attackSamples);
        const auto numSamples = riseLength + 3 * releaseSamples;

        // A step of 1 (stereo, one channel negative: the follower rectifies) and then silence.
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        juce::FloatVectorOperations::fill (audio.getWritePointer (0), 1.0f, riseLength);
        juce::FloatVectorOperations::fill (audio.getWritePointer (1), -1.0f, riseLength);
        const auto level = bench.run ({ audio, juce::AudioBuffer<float> (1, numSamples) })[1];

        const auto& follower = bench.processorAs<BluePG>().getFollower();
        EXPECT_FLOAT_EQ (follower.getAttackCoefficient(), 1.0f - std::exp (-1000.0f / (float) fs / (0.1f * speedMs)));
        EXPECT_FLOAT_EQ (follower.getReleaseCoefficient(), 1.0f - std::exp (-1000.0f / (float) fs / (10.0f * speedMs)));

        const auto oneTimeConstant = 1.0f - std::exp (-1.0f);
        EXPECT_NEAR (level.getSample (0, attackSamples - 1), oneTimeConstant, 0.1f);
        EXPECT_NEAR (level.getSample (0, riseLength - 1), 1.0f, 1.0e-3f);
        EXPECT_NEAR (level.getSample (0, riseLength + releaseSamples - 1), std::exp (-1.0f), 0.02f);
    }
}

/** "speed" has no effect while a Level cable brings the level. */
TEST (BluePG, SpeedIsIgnoredWithALevelCable)
{
    const auto level = noiseSignal (1, 4800, 1.0f, 5);
    const auto audio = noiseSignal (2, 4800, 0.5f);
    ferrox::test::Signals outputs[2];
    int i = 0;
    for (const auto speedMs : { 0.5f, 50.0f })
    {
        ProcessorBench bench ("Blue-PG", 48000.0, 480);
        bench.setParameter ("speed", speedMs);
        outputs[i++] = bench.run ({ audio, level });
    }
    EXPECT_EQ (maxDifference (outputs[0][0], outputs[1][0]), 0.0f);
}

/**
    At full resonance a level moving at audio rate pumps the circuit past the
    float range; it starts again from rest rather than staying NaN, and plays
    on afterwards.
*/
TEST (BluePG, ACircuitPumpedPastTheFloatRangeStartsAgain)
{
    constexpr int numSamples = 48000;
    ProcessorBench bench ("Blue-PG", 48000.0, 480);
    bench.setParameter ("res", 1.0f);
    bench.setParameter ("gate", 1.0f);
    bench.prepare (48000.0, 480);

    auto level = noiseSignal (1, numSamples, 1.0f, 17);
    for (int n = 0; n < numSamples; n += 2)
        level.setSample (0, n, -1.0e6f);
    const auto pumped = bench.run ({ noiseSignal (2, numSamples, 1.0f), level })[0];
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < numSamples; ++n)
            ASSERT_TRUE (std::isfinite (pumped.getSample (ch, n))) << "channel " << ch << ", sample " << n;

    bench.setParameter ("res", 0.5f);
    bench.run ({ noiseSignal (2, 4800, 0.0f), constantSignal (1, 4800, 1.0f) });
    const auto after = bench.run ({ sineSignal (2, 9600, 300.0, 48000.0, 0.1f), constantSignal (1, 9600, 1.0f) })[0];
    EXPECT_GT (sineGain (after, 0, 300.0, 48000.0, 0.1), 0.3);
}
