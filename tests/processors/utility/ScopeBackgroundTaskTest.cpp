/*
 * Tests an oscilloscope trace without its background thread: samples are pushed into a ring, one
 * slice is run by hand, and the resulting path is read back as points. A slice looks for a rising
 * crossing in the ring and draws a fixed number of samples from there, scaled to the bounds. So
 * prepare, setBounds and enough pushed samples must come before runSlice for a test to know what
 * is drawn.
 */
#include <thrum/processors/utility/ScopeBackgroundTask.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The using-declaration makes runSlice public, so a test can call it on its own thread at a known
// moment.
struct TestScope : ScopeBackgroundTask
{
    using ScopeBackgroundTask::runSlice;
};

std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // x1 and y1 are the end point of a move or line element, which is enough for a trace made of
    // straight segments.
    for (juce::Path::Iterator it (path); it.next();)
        points.emplace_back (it.x1, it.y1);
    return points;
}
} // namespace

TEST (ScopeBackgroundTaskTest, SizesFollowTheRate)
{
    // t is 20 ms of samples and n is one fewer; the ring holds both, 1919 samples at 48 kHz, so a
    // full trace fits after any trigger position.
    for (const auto& [rate, n, t] : { std::tuple { 48000.0, 959, 960 }, std::tuple { 44100.0, 881, 882 } })
    {
        TestScope scope;
        scope.prepare (rate, 512);
        EXPECT_EQ (scope.getSamplesToDisplay(), n);
        EXPECT_EQ (scope.getTriggerBatchSize(), t);
        EXPECT_EQ (scope.getDataSize(), n + t);
        EXPECT_EQ (scope.getWaitMs(), 33);
    }
}

TEST (ScopeBackgroundTaskTest, TriggerStartsOneSampleBeforeTheLastRisingCrossing)
{
    struct Case
    {
        std::vector<float> data;
        int expected;
    };
    // Zero counts as non-positive. The search works from the end: in the last case the trailing -1
    // is passed over, the positive run 3..4 is found, sample 2 is the last non-positive one before
    // it, and the start is 1.
    for (const auto& c : { Case { { 0, 0, 0, 0, 0, 0 }, 0 },            // silence
                           Case { { -1, -1, -1, -1, -1, -1 }, 0 },      // never positive
                           Case { { 1, 1, 1, 1, 1, 1 }, 0 },            // positive down to sample 1
                           Case { { 1, -1, 1, 1, -1, -1 }, 0 },         // crossing at 1: start at 0
                           Case { { 1, 1, -1, 0, 1, 1 }, 2 },           // last non-positive 3
                           Case { { -1, 1, -1, 1, 1, -1 }, 1 } })       // last positive run 3..4
        EXPECT_EQ (ScopeBackgroundTask::findTriggerIndex (c.data.data(), (int) c.data.size()), c.expected);
}

TEST (ScopeBackgroundTaskTest, SteadyToneTraceStartsAtItsRisingZeroCrossing)
{
    TestScope scope;
    scope.prepare (48000.0, 480);
    scope.setBounds ({ 0.0f, 0.0f, 200.0f, 100.0f });

    // 100 Hz: 480 samples a period; the phase offset puts the crossing mid-period.
    std::vector<float> block (480);
    for (int blockIndex = 0; blockIndex < 10; ++blockIndex)
    {
        // The sine crosses zero where i + 100.5 is 480, at i = 379.5, so no sample sits exactly on
        // zero. The trace starts at sample 378.
        for (int i = 0; i < 480; ++i)
            block[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * ((float) (blockIndex * 480 + i) + 100.5f) / 480.0f);
        scope.pushSamples (block.data(), 480);
    }

    scope.runSlice();
    const auto points = pathPoints (scope.getPath());
    ASSERT_EQ ((int) points.size(), 959);
    EXPECT_FLOAT_EQ (points.front().x, 0.0f);
    // Points are 200/959 apart, so the last of the 959 stops one step short of the right edge.
    EXPECT_NEAR (points.back().x, 200.0f * 958.0f / 959.0f, 1.0e-3f);

    // The first two points straddle the middle line going up: y falls below 50 after the start.
    EXPECT_GT (points[0].y, 50.0f);
    EXPECT_GT (points[1].y, 50.0f - 1.0f);
    EXPECT_LT (points[2].y, 50.0f);
}

TEST (ScopeBackgroundTaskTest, FullScaleMapsToTheEdgesAndResetDrawsTheMiddleLine)
{
    TestScope scope;
    scope.prepare (48000.0, 2048);
    scope.setBounds ({ 10.0f, 20.0f, 100.0f, 40.0f });

    // 2048 samples exceed the ring's 1919, so each push replaces its whole content.
    std::vector<float> ones (2048, 1.0f);
    scope.pushSamples (ones.data(), 2048);
    scope.runSlice();
    auto bounds = scope.getPath().getBounds();
    // The middle is y = 40 and the half height 20, so +1 lands on 20 and -1 on 60.
    EXPECT_FLOAT_EQ (bounds.getY(), 20.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);

    std::vector<float> minusOnes (2048, -1.0f);
    scope.pushSamples (minusOnes.data(), 2048);
    scope.runSlice();
    EXPECT_FLOAT_EQ (scope.getPath().getBounds().getY(), 60.0f);

    scope.resetRing();
    // The reset itself replaces the path with a two-point line; no slice has run since.
    const auto flat = pathPoints (scope.getPath());
    ASSERT_EQ (flat.size(), 2u);
    EXPECT_EQ (flat[0], juce::Point<float> (10.0f, 40.0f));
    EXPECT_EQ (flat[1], juce::Point<float> (110.0f, 40.0f));

    scope.runSlice(); // the emptied ring reads as silence: a flat trace through the middle
    bounds = scope.getPath().getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 40.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);
}

TEST (ScopeBackgroundTaskTest, ZeroBoundsLeaveTheTraceAlone)
{
    TestScope scope;
    scope.prepare (48000.0, 512);
    std::vector<float> ones (512, 1.0f);
    scope.pushSamples (ones.data(), 512);
    // No bounds were set, so even a ring full of signal draws nothing.
    scope.runSlice();
    EXPECT_TRUE (scope.getPath().isEmpty());
}
