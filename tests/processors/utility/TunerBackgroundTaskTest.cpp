/*
 * Tests a pitch detector without its background thread: sine blocks are pushed into a ring, one
 * slice analyses them, and the published frequency is read back. Published values below any real
 * pitch carry meaning: 0 is nothing analysed since prepare, 1 is no pitch found. A separate
 * display value glides towards the published one, one step per call, and a static function turns a
 * frequency into note text.
 */
#include <thrum/processors/utility/TunerBackgroundTask.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Exposes one synchronous slice, so a test can analyse without the thread. */
struct TestTuner : TunerBackgroundTask
{
    using TunerBackgroundTask::runSlice;
};

void pushSine (TestTuner& tuner, double sampleRate, double freqHz, float amplitude, int numSamples, int blockSize = 512)
{
    std::vector<float> block ((size_t) blockSize);
    // start + i runs on across blocks, so the phase has no jumps at block edges. The total is
    // rounded up to whole blocks.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * (start + i) / sampleRate);
        tuner.pushBlock (block.data(), blockSize);
    }
}
} // namespace

TEST (TunerBackgroundTaskTest, AnalysisSizeIsBoundedAtHighRates)
{
    struct Case
    {
        double sampleRate;
        float analysisRate;
        int analysisSize;
        int waitMs;
    };
    // Rates well above 48 kHz are reduced by a whole factor, 2 for 96 kHz and 16 for 768 kHz. The
    // wait is twice 8192 samples at the incoming rate, cut to whole milliseconds: 2 * 8192 / 44100
    // s is 371.5 ms, so 371.
    for (const auto& c : { Case { 44100.0, 44100.0f, 8192, 371 },
                           Case { 48000.0, 48000.0f, 8192, 341 },
                           Case { 40960.0, 40960.0f, 8192, 400 },
                           Case { 96000.0, 48000.0f, 8192, 170 },
                           Case { 768000.0, 48000.0f, 8192, 21 } })
    {
        TestTuner tuner;
        tuner.prepare (c.sampleRate, 512);
        EXPECT_EQ (tuner.getAnalysisRate(), c.analysisRate) << c.sampleRate;
        EXPECT_EQ (tuner.getAnalysisSize(), c.analysisSize) << c.sampleRate;
        EXPECT_EQ (tuner.getDataSize(), c.analysisSize) << c.sampleRate;
        EXPECT_EQ (tuner.getWaitMs(), c.waitMs) << c.sampleRate;
    }
}

TEST (TunerBackgroundTaskTest, FindsTheAutocorrelationPeakOfA440HzSine)
{
    // The autocorrelation peaks at lag 109 at a 48 kHz analysis rate: 48000 / 109 Hz.
    for (const auto rate : { 48000.0, 96000.0 })
    {
        TestTuner tuner;
        tuner.prepare (rate, 512);
        EXPECT_EQ (tuner.getPublishedFrequency(), 0.0);
        // Scaled by the rate, since at 96 kHz two input samples make one analysis sample; either
        // way 2 * 8192 analysis samples arrive.
        pushSine (tuner, rate, 440.0, 0.5f, 2 * 8192 * (int) (rate / 48000.0));
        tuner.runSlice();
        // The result is a whole lag: 48000 / 440 is 109.09, so lag 109 and 440.37 Hz are
        // published, not 440.
        EXPECT_FLOAT_EQ ((float) tuner.getPublishedFrequency(), 48000.0f / 109.0f) << rate;
    }
}

TEST (TunerBackgroundTaskTest, QuietSignalReadsAsNoPitchAndResetPublishesOne)
{
    TestTuner tuner;
    tuner.prepare (48000.0, 512);
    pushSine (tuner, 48000.0, 440.0, 0.5f, 8192);
    tuner.runSlice();
    ASSERT_GT (tuner.getPublishedFrequency(), 400.0);

    // 8192 samples overwrite the whole ring, so none of the loud tone is left to be detected.
    pushSine (tuner, 48000.0, 440.0, 0.009f, 8192);
    tuner.runSlice();
    EXPECT_EQ (tuner.getPublishedFrequency(), 1.0);

    // Brings a real pitch back first; otherwise the 1.0 after the reset could be left over from
    // the quiet signal.
    pushSine (tuner, 48000.0, 440.0, 0.5f, 8192);
    tuner.runSlice();
    tuner.resetRing();
    EXPECT_EQ (tuner.getPublishedFrequency(), 1.0);
    tuner.runSlice(); // the emptied ring is silence
    EXPECT_EQ (tuner.getPublishedFrequency(), 1.0);
}

TEST (TunerBackgroundTaskTest, DisplayGlidesToTheEstimateInThreeSteps)
{
    TestTuner tuner;
    tuner.prepare (48000.0, 512);
    EXPECT_EQ (tuner.getNextDisplayFrequency(), 0.0) << "nothing analysed yet";

    pushSine (tuner, 48000.0, 440.0, 0.5f, 8192);
    tuner.runSlice();
    const auto first = tuner.getNextDisplayFrequency();
    EXPECT_GT (first, 1.0);
    EXPECT_LT (first, 440.0);
    // The result is dropped but the call is needed: it takes the second of the three glide steps.
    tuner.getNextDisplayFrequency();
    const auto settled = tuner.getNextDisplayFrequency();
    EXPECT_DOUBLE_EQ (settled, tuner.getPublishedFrequency());
    // 440.37 Hz is 1.4 cents above A4, shown as 1.
    EXPECT_EQ (TunerBackgroundTask::getTunerText (settled), "A4 (1) | 440.4 Hz");
}

TEST (TunerBackgroundTaskTest, TextShowsNoteOctaveCentsAndFrequency)
{
    struct Case
    {
        double freq;
        const char* text;
    };
    // Cents are cut towards zero, not rounded: 82.0 Hz is 8.6 cents below E2 and shows -8. 14000
    // Hz is nearest to note 129, past the top MIDI note 127, so its name is empty while cents and
    // frequency remain.
    for (const auto& c : { Case { 440.0, "A4 (0) | 440.0 Hz" },
                           Case { 261.6256, "C4 (0) | 261.6 Hz" },
                           Case { 82.0, "E2 (-8) | 82.0 Hz" },
                           Case { 449.0, "A4 (35) | 449.0 Hz" },
                           Case { 8.6, "C#-1 (-12) | 8.6 Hz" },
                           Case { 14000.0, " (-9) | 14000.0 Hz" } })
        EXPECT_EQ (TunerBackgroundTask::getTunerText (c.freq), c.text) << c.freq;
}
