/*
 * Drives a level follower with steps, blocks and constant runs and compares its output with the
 * exponential law it should obey. Each coefficient is 1 - exp (factor / time in ms), where the
 * factor comes from the sample rate, so one attack or release time covers 1 - 1/e of a step. The
 * detector keeps its level and its direction of travel between calls, so the order in which a test
 * feeds samples decides which coefficient applies next. The block and constant-run tests check
 * that these routes end in the same state as their longer equivalents.
 */
#include <thrum/dsp/LevelDetector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Detector = ferrox::LevelDetector<float>;

// After one time constant a one-pole rise from 0 to 1 stands at 1 - 1/e, and a fall from 1 to 0 at
// 1/e.
constexpr float oneMinusInverseE = 0.63212056f;
constexpr float inverseE = 0.36787944f;

// Samples until a step from 0 to 1 reaches 1 - 1/e.
int samplesToRise (Detector& detector)
{
    // Counting from 1 includes the sample that crosses the threshold. The cap ends the loop if the
    // level never gets there, and -1 then fails the comparison with a positive expected count.
    for (int n = 1; n < 1000000; ++n)
        if (detector.processSample (1.0f) >= oneMinusInverseE)
            return n;
    return -1;
}

// Samples until a step from the settled level 1 to 0 falls to 1/e.
int samplesToFall (Detector& detector)
{
    for (int n = 1; n < 1000000; ++n)
        if (detector.processSample (0.0f) <= inverseE)
            return n;
    return -1;
}

TEST (LevelDetector, CoefficientsFromTimes)
{
    Detector detector;
    // Before any setup the coefficients are 1, so a step lands on its target at once.
    EXPECT_EQ (detector.getExpFactor(), 1.0f);
    EXPECT_EQ (detector.getAttackCoefficient(), 1.0f);
    EXPECT_EQ (detector.getReleaseCoefficient(), 1.0f);

    // The factor is -1000 / rate, here -1000 / 24 = -41.67. An 80 ms attack then gives 1 - exp
    // (-0.52), about 0.41, and a 300 ms release about 0.13.
    detector.prepare (24.0, 16);
    detector.setParameters (80.0f, 300.0f);
    EXPECT_FLOAT_EQ (detector.getExpFactor(), -41.666668f);
    EXPECT_FLOAT_EQ (detector.getAttackCoefficient(), 1.0f - std::exp (-41.666668f / 80.0f));
    EXPECT_FLOAT_EQ (detector.getReleaseCoefficient(), 1.0f - std::exp (-41.666668f / 300.0f));
}

TEST (LevelDetector, StepResponseTakesTheAttackAndReleaseTimes)
{
    struct Case
    {
        double sampleRate;
        float attackMs, releaseMs;
    };
    const Case cases[] = {
        { 48000.0, 10.0f, 100.0f },
        { 48000.0, 100.0f, 10.0f },
        { 44100.0, 1.0f, 300.0f },
        { 96000.0, 0.5f, 50.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fs " << c.sampleRate << " attack " << c.attackMs << " release " << c.releaseMs);
        Detector detector;
        detector.prepare (c.sampleRate, 512);
        detector.setParameters (c.attackMs, c.releaseMs);

        // At 48 kHz a 10 ms attack should take 480 samples. The tolerance of one sample covers the
        // whole-number count.
        const auto expectedRise = c.sampleRate * c.attackMs / 1000.0;
        EXPECT_NEAR (samplesToRise (detector), expectedRise, 1.0);

        // Ten seconds is at least 100 attack times in each case, so the level has stopped moving
        // and the next lower input is treated as falling. If it still counted as rising, the 1 ms
        // attack at 44.1 kHz would take about 2% off in one step and shorten the 300 ms fall by
        // roughly 300 samples.
        for (int n = 0; n < (int) c.sampleRate * 10; ++n) // settle at 1
            detector.processSample (1.0f);

        const auto expectedFall = c.sampleRate * c.releaseMs / 1000.0;
        EXPECT_NEAR (samplesToFall (detector), expectedFall, 1.0);
    }
}

TEST (LevelDetector, ZeroTimeFollowsAtOnce)
{
    const std::vector<float> input { 0.0f, 1.0f, 0.25f, 0.8f, 0.0f, 0.5f, 0.5f, 0.1f };

    Detector instant;
    instant.prepare (48000.0, 64);
    instant.setParameters (0.0f, 0.0f);
    for (auto x : input)
        EXPECT_FLOAT_EQ (instant.processSample (x), x);

    // Only the direction with zero time jumps; the other still glides.
    Detector fastAttack;
    fastAttack.prepare (48000.0, 64);
    fastAttack.setParameters (0.0f, 100.0f);
    EXPECT_EQ (fastAttack.processSample (1.0f), 1.0f);
    fastAttack.processSample (1.0f); // holding still: the next step counts as falling
    const auto falling = fastAttack.processSample (0.0f);
    // A 100 ms release at 48 kHz removes about 1/4800 per sample, so one step from 1 leaves about
    // 0.9998.
    EXPECT_GT (falling, 0.99f);
    EXPECT_LT (falling, 1.0f);

    Detector fastRelease;
    fastRelease.prepare (48000.0, 64);
    // The release time is not zero, but exp (-0.0208 / 0.0005) is so small that the coefficient
    // rounds to 1 in float.
    fastRelease.setParameters (100.0f, 0.0005f);
    for (int n = 0; n < 48000; ++n)
        fastRelease.processSample (1.0f);
    fastRelease.processSample (0.0f); // the first falling step still uses the attack
    EXPECT_EQ (fastRelease.processSample (0.0f), 0.0f);
}

TEST (LevelDetector, BlockFollowsTheChannelAveragedMagnitude)
{
    Detector detector;
    // No times are set here, so the expected values rely on a follower that does not smooth: each
    // output is the averaged magnitude of that sample alone, even right after the previous block's
    // level.
    detector.prepare (48000.0, 64);

    // Two channels holding 1 and -1 feed 1 to the follower.
    std::vector<float> plus (13, 1.0f), minus (13, -1.0f), out (13);
    float* twoChannels[] = { plus.data(), minus.data() };
    detector.processBlock (ferrox::BlockView (twoChannels, 2, 13), out.data());
    for (auto y : out)
        EXPECT_EQ (y, 1.0f);

    // One channel holding -0.5 feeds 0.5.
    std::vector<float> half (7, -0.5f);
    float* oneChannel[] = { half.data() };
    detector.processBlock (ferrox::BlockView (oneChannel, 1, 7), out.data());
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ (out[(size_t) n], 0.5f);

    // Three channels over a length that is not a multiple of four.
    std::vector<float> a (11), b (11), c (11);
    for (size_t n = 0; n < 11; ++n)
    {
        a[n] = 0.1f * (float) n;
        b[n] = -0.2f;
        c[n] = (n % 2 == 0) ? 0.3f : -0.6f;
    }
    float* threeChannels[] = { a.data(), b.data(), c.data() };
    detector.processBlock (ferrox::BlockView (threeChannels, 3, 11), out.data());
    // Magnitudes are taken before averaging. At n = 1 the channels hold 0.1, -0.2 and -0.6, which
    // gives 0.3, while a signed mean would give about -0.23.
    for (size_t n = 0; n < 11; ++n)
        EXPECT_NEAR (out[n], (std::abs (a[n]) + std::abs (b[n]) + std::abs (c[n])) / 3.0f, 1.0e-6f) << n;
}

TEST (LevelDetector, StateCarriesAcrossBlocks)
{
    std::vector<float> left (200), right (200);
    // The sine rises and falls, and the other channel drops out at sample 100, so the follower
    // changes direction within the blocks.
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = std::sin (0.05f * (float) n);
        right[n] = n < 100 ? 0.9f : 0.0f;
    }

    Detector whole, split;
    for (auto* d : { &whole, &split })
    {
        d->prepare (48000.0, 200);
        d->setParameters (0.5f, 2.0f);
    }

    std::vector<float> wholeOut (200), splitOut (200);
    float* channels[] = { left.data(), right.data() };
    whole.processBlock (ferrox::BlockView (channels, 2, 200), wholeOut.data());

    float* firstHalf[] = { left.data(), right.data() };
    float* secondHalf[] = { left.data() + 77, right.data() + 77 };
    // The cut at 77 is not a multiple of four, and the second call must resume from the level and
    // direction the first one left. The outputs are compared for exact equality.
    split.processBlock (ferrox::BlockView (firstHalf, 2, 77), splitOut.data());
    split.processBlock (ferrox::BlockView (secondHalf, 2, 123), splitOut.data() + 77);

    EXPECT_EQ (wholeOut, splitOut);
}
TEST (LevelDetector, AConstantRunIsThatManySteps)
{
    Detector stepped, run;
    for (auto* d : { &stepped, &run })
    {
        d->prepare (48000.0, 512);
        d->setParameters (1.0f, 30.0f);
    }

    // Rising, falling, holding and an empty run, with the direction carried on.
    // Long runs settle on a level, which the run may then stop stepping.
    const std::pair<float, int> runs[] = { { -20.0f, 512 }, { -80.0f, 64 }, { -80.0f, 1 }, { -3.0f, 0 }, { -3.0f, 70000 }, { -3.0f, 512 }, { -100.0f, 90000 }, { -99.0f, 512 }, { -100.0f, 3 } };
    for (const auto& [target, length] : runs)
    {
        // A run of length 0 returns the current level without stepping, which gives the expected
        // value for the empty run, where the loop below does nothing.
        auto last = stepped.processConstant (target, 0);
        for (int i = 0; i < length; ++i)
            last = stepped.processSample (target);
        EXPECT_EQ (run.processConstant (target, length), last) << target << " x " << length;
    }
    // One more step on both shows that the stored state agrees after the runs, not just the
    // returned levels.
    EXPECT_EQ (run.processSample (0.0f), stepped.processSample (0.0f));
}
} // namespace
