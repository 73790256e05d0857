/*
 * Feeds known signals to the oscilloscope and the tuner and checks what their analysis tasks
 * publish as a trace or a frequency. processAudio only hands samples over, and the task works on
 * them later in runSlice. The tests that check results call runSlice themselves, so the outcome is
 * ready on the next line without a background thread. A connection change resets the result, and a
 * view keeps the task running for as long as it exists and is enabled.
 */
#include <support/ProcessorBench.h>

#include <thrum/processors/utility/Oscilloscope.h>
#include <thrum/processors/utility/ScopeComp.h>
#include <thrum/processors/utility/Tuner.h>
#include <thrum/processors/utility/TunerComp.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

TEST (AnalyserProcessorsTest, StereoInputIsAnalysedAsItsScaledSum)
{
    Oscilloscope scope (nullptr);
    EXPECT_EQ (scope.getNumInputs(), 1);
    EXPECT_EQ (scope.getNumOutputs(), 0);
    EXPECT_EQ (scope.getCategory(), ProcessorCategory::Utility);
    scope.prepare (48000.0, 2048);
    auto& task = scope.getScopeTask();
    // Sets the scale of the trace: in a height of 100, a sample v is drawn at (1 - v) * 50, so 1
    // is the top edge and -1 the bottom.
    task.setBounds ({ 0.0f, 0.0f, 100.0f, 100.0f });

    // (0.5 + 0.9) / sqrt 2 = 0.98995: y = (1 - 0.98995) * 50.
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 2048);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.9f, 2048);
    scope.processAudio (buffer);
    task.runSlice();
    EXPECT_NEAR (task.getPath().getBounds().getY(), (1.0f - 1.4f * 0.70710677f) * 50.0f, 1.0e-3f);

    // A mono block is taken as it is.
    juce::AudioBuffer<float> mono (1, 2048);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), -0.5f, 2048);
    scope.processAudio (mono);
    task.runSlice();
    // (1 + 0.5) * 50 = 75. If the stereo factor were applied to mono as well, this would be about
    // 67.7.
    EXPECT_NEAR (task.getPath().getBounds().getY(), 75.0f, 1.0e-3f);
}

TEST (AnalyserProcessorsTest, AConnectionChangeShowsTheFlatLineAndEmptiesTheRing)
{
    Oscilloscope scope (nullptr);
    scope.prepare (48000.0, 2048);
    auto& task = scope.getScopeTask();
    task.setBounds ({ 0.0f, 0.0f, 100.0f, 100.0f });
    juce::AudioBuffer<float> buffer (1, 2048);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 2048);
    scope.processAudio (buffer);

    scope.inputConnectionChanged (0, false);
    EXPECT_EQ (task.getPath().getBounds(), (juce::Rectangle<float> { 0.0f, 50.0f, 100.0f, 0.0f }));
    // The block of ones was never analysed before the reset. Had it stayed in the ring, this slice
    // would draw at y = 0 instead of 50.
    task.runSlice();
    EXPECT_EQ (task.getPath().getBounds().getY(), 50.0f);
    EXPECT_EQ (task.getPath().getBounds().getHeight(), 0.0f);
}

TEST (AnalyserProcessorsTest, TunerFindsA440AtAnOversampledRateWithoutAllocatingOnTheAudioThread)
{
    Tuner tuner (nullptr);
    tuner.prepare (192000.0, 512);
    auto& task = tuner.getTunerTask();
    EXPECT_EQ (task.getAnalysisSize(), 8192);

    juce::AudioBuffer<float> buffer (2, 512);
    int allocations = 0;
    // 256 blocks, or 131072 samples: sixteen times the analysis size.
    for (int b = 0; b < 4 * 8192 * 4 / 512; ++b)
    {
        // The start offset keeps the sine continuous from block to block. The filling stays
        // outside the count, which covers processAudio alone.
        fillSine (buffer, 440.0, 192000.0, b * 512);
        allocations += ferrox::test::countAllocations ([&] { tuner.processAudio (buffer); });
    }
    EXPECT_EQ (allocations, 0);

    task.runSlice();
    // The estimate lies 0.37 Hz above the tone. The narrow tolerance pins the result of the method
    // itself, not just its closeness to 440.
    EXPECT_NEAR (task.getPublishedFrequency(), 440.37, 0.01);

    tuner.inputConnectionChanged (0, true);
    EXPECT_EQ (task.getPublishedFrequency(), 1.0);
}

TEST (AnalyserProcessorsTest, ViewsRunTheAnalysisWhileTheyExistAndAreEnabled)
{
    Tuner tuner (nullptr);
    tuner.prepare (48000.0, 512);
    // The inner block ends the view before the tuner, so the checks after it see what its
    // destructor did.
    auto& task = tuner.getTunerTask();
    {
        TunerComp view (task);
        EXPECT_TRUE (task.getShouldBeRunning());
        EXPECT_TRUE (task.getBackgroundThread().isThreadRunning());

        view.setEnabled (false);
        // The flag is the request and the thread is the effect: the thread has to be stopped by
        // the time setEnabled returns.
        EXPECT_FALSE (task.getShouldBeRunning());
        EXPECT_FALSE (task.getBackgroundThread().isThreadRunning());
        view.setEnabled (true);
        EXPECT_TRUE (task.getShouldBeRunning());
    }
    EXPECT_FALSE (task.getShouldBeRunning());
    EXPECT_FALSE (task.getBackgroundThread().isThreadRunning());
}

TEST (AnalyserProcessorsTest, NeedleColourByCents)
{
    struct Case
    {
        int cents;
        juce::uint32 argb;
    };
    // The sign does not matter, only the distance, and the values sit on the band edges: 5 is
    // still in the first band, 6 and 20 in the second, 21 in the third.
    for (const auto& c : { Case { 0, 0xff48a448 }, Case { 5, 0xff48a448 }, Case { -5, 0xff48a448 },
                           Case { 6, 0xffffff00 }, Case { -20, 0xffffff00 }, Case { 21, 0xffff4848 }, Case { -50, 0xffff4848 } })
        EXPECT_EQ (TunerComp::getCentsColour (c.cents, true).getARGB(), c.argb) << c.cents;
    EXPECT_EQ (TunerComp::getCentsColour (0, false).getAlpha(), 0x80);
}
