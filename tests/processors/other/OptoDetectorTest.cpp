/*
 * Feeds the detector constant signals and checks that its single level output settles on the
 * magnitude of the mean of the input channels. Besides the level, the tests read back state that
 * lasts between blocks: the value held in the cell, and the display's two rings, where ring 0
 * carries the input and ring 1 the level. Comparing that state before and after a run shows what a
 * bypassed or disconnected block may change.
 */
#include <thrum/processors/other/OptoDetector.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ferrox::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;

juce::AudioBuffer<float> constant (std::initializer_list<float> channelValues, int numSamples)
{
    juce::AudioBuffer<float> buffer ((int) channelValues.size(), numSamples);
    int ch = 0;
    for (const auto value : channelValues)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch++), value, numSamples);
    return buffer;
}

/** The cell run directly on a signal, sample by sample. */
std::vector<float> referenceLevels (const std::vector<float>& input, float attackMs, float releaseMs, float skew)
{
    ferrox::opto::VactrolModel cell;
    cell.prepare (fs);
    cell.setDetectorTimes (attackMs, releaseMs, skew);
    auto state = 0.0f;
    std::vector<float> levels;
    for (const auto x : input)
        levels.push_back (ferrox::opto::VactrolModel::process (cell, x, state));
    return levels;
}
} // namespace

TEST (OptoDetector, DescribesItselfAndStartsAtItsDefaults)
{
    Opto_Detector detector;
    EXPECT_EQ (detector.getName(), "Opto Detector");
    EXPECT_EQ (detector.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (detector.getNumInputs(), 1);
    EXPECT_EQ (detector.getInputPortType (0), PortType::Audio);
    EXPECT_EQ (detector.getOutputPortType (0), PortType::Level);
    EXPECT_EQ (detector.getUIOptions().backgroundColour.getARGB(), 0xFF000000u);
    EXPECT_EQ (detector.getUIOptions().powerColour.getARGB(), 0xFFDB7093u);
    EXPECT_NE (detector.getUIOptions().image, nullptr);
    EXPECT_EQ (detector.getUIOptions().description, "An envelope follower with vactrol-like dynamics");
    EXPECT_EQ (detector.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
    EXPECT_NE (detector.getCustomLookAndFeel(), nullptr);

    auto& tree = detector.getVTS();
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("attack")->load(), 10.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("release")->load(), 150.0f);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("skew")->load(), 0.5f);
    // Nothing has been prepared or processed yet, so this is the cell as construction leaves it:
    // levelSkew is 1 while the skew parameter already reads 0.5.
    EXPECT_FLOAT_EQ (detector.getCell().levelSkew, 1.0f);

    // Mid-travel of the time knobs is 10 ms and 100 ms.
    EXPECT_NEAR (tree.getParameter ("attack")->convertFrom0to1 (0.5f), 10.0f, 1.0e-3f);
    EXPECT_NEAR (tree.getParameter ("release")->convertFrom0to1 (0.5f), 100.0f, 1.0e-2f);
}

TEST (OptoDetector, FollowsTheMeanOfTheChannelsThroughTheCell)
{
    struct Row
    {
        float left, right, attackMs, releaseMs, skew;
    };
    // The means are 0.5, 0.4 and -0.4. Unequal channels tell a mean from a sum or a single
    // channel, and the negative mean shows that the level drops the sign.
    const Row rows[] = {
        { 0.5f, 0.5f, 10.0f, 150.0f, 0.5f },
        { 0.2f, 0.6f, 1.0f, 10.0f, -1.0f },
        { -0.8f, 0.0f, 20.0f, 100.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.left << ", " << row.right << ", skew " << row.skew);
        ProcessorBench bench ("Opto Detector", fs, blockSize);
        bench.setParameter ("attack", row.attackMs);
        bench.setParameter ("release", row.releaseMs);
        bench.setParameter ("skew", row.skew);

        // A burst, then silence: the cell's rise and its fall.
        const int half = 24000;
        // Half a second each for rise and fall: 25 times the slowest attack of 20 ms, and over
        // three times the longest release of 150 ms.
        auto input = constant ({ row.left, row.right }, 2 * half);
        input.clear (half, half);
        const auto level = bench.run ({ input })[0];
        ASSERT_EQ (level.getNumChannels(), 1);

        // The level settles on the mean's magnitude and falls again in the silence.
        const auto mean = std::abs (0.5f * (row.left + row.right));
        EXPECT_NEAR (level.getSample (0, half - 1), mean, 1.0e-2f);
        EXPECT_LT (level.getSample (0, 2 * half - 1), 0.5f * mean);
        // Checked over both halves, so an overshoot during the attack fails here even when the
        // burst's last sample has settled.
        EXPECT_LE (level.findMinMax (0, 0, 2 * half).getEnd(), mean + 1.0e-3f);
    }
}

// 0.7 and -0.7 cancel exactly in floating point, so the level can be compared with exact zero.
// Rectifying the channels before averaging them would give 0.7 instead.
TEST (OptoDetector, OppositeChannelsGiveNoLevel)
{
    ProcessorBench bench ("Opto Detector", fs, blockSize);
    const auto level = bench.run ({ constant ({ 0.7f, -0.7f }, 9600) })[0];
    EXPECT_EQ (level.getMagnitude (0, 9600), 0.0f);

    // The display shows input channel 0, not the mean.
    auto& display = bench.processorAs<Opto_Detector>().getDisplay();
    // getNextSample names the newest point, not a free slot: 20 blocks make 20 points, far fewer
    // than a two-second ring holds, yet the value is already there.
    EXPECT_EQ (display.getLevels (0)[(size_t) display.getNextSample (0)], juce::Range<float> (0.7f, 0.7f));
}

TEST (OptoDetector, DisconnectedOrBypassedTheLevelIsSilent)
{
    for (const bool bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypassed" : "disconnected");
        ProcessorBench bench ("Opto Detector", fs, blockSize);
        bench.run ({ constant ({ 0.5f }, 9600) });
        auto& detector = bench.processorAs<Opto_Detector>();
        // The cell is charged first, because a cell at rest would give a zero level with or
        // without the bypass.
        const auto cellState = detector.getCell().state;
        EXPECT_GT (cellState, 0.4f);

        if (bypass)
            bench.setBypassed (true);
        else
            bench.setInputConnected (0, false);

        auto& display = detector.getDisplay();
        const auto nextBefore = display.getNextSample (0);
        // Sign and size differ from the first run, so a display point of -0.3 cannot be left over
        // from the 0.5 signal.
        const auto level = bench.run ({ constant ({ -0.3f }, 4800) })[0];
        EXPECT_EQ (level.getMagnitude (0, 4800), 0.0f);
        // Exact equality: the cell is neither fed nor released meanwhile, so it keeps its charge.
        EXPECT_EQ (detector.getCell().state, cellState);

        // Bypassed, the display keeps scrolling the input over a zero level;
        // disconnected, it stops.
        if (bypass)
        {
            EXPECT_NE (display.getNextSample (0), nextBefore);
            EXPECT_EQ (display.getLevels (0)[(size_t) display.getNextSample (0)], juce::Range<float> (-0.3f, -0.3f));
            EXPECT_EQ (display.getLevels (1)[(size_t) display.getNextSample (1)], juce::Range<float>());
        }
        else
        {
            EXPECT_EQ (display.getNextSample (0), nextBefore);
        }
    }
}

TEST (OptoDetector, DisplayPointsFollowRateAndBlockSize)
{
    struct Row
    {
        double rate;
        int block, points, samplesPerPoint;
    };
    // The span is two seconds: points are 2 * rate / block, rounded down and held between 1 and
    // 8192, so 96000 / 512 = 187.5 gives 187. A block of 1 hits the upper limit, and 96000 / 8192
    // = 11.7 is rounded up to 12 samples per point.
    const Row rows[] = {
        { 48000.0, 512, 187, 512 },
        { 44100.0, 64, 1378, 64 },
        { 96000.0, 2048, 93, 2048 },
        { 48000.0, 1, 8192, 12 }, // beyond the rings' capacity: more samples per point, the span stays
        { 48000.0, 0, 8192, 12 }, // no block at all still gives a ring
        { 22050.0, 65536, 1, 65536 }, // a block longer than the span: one point
    };

    // One detector goes through the rows in turn, so its rings have to shrink as well as grow.
    Opto_Detector detector;
    auto& display = detector.getDisplay();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.rate << " Hz, " << row.block);
        detector.prepare (row.rate, row.block);
        EXPECT_EQ (display.getBufferSize(), row.points);
        EXPECT_EQ ((int) display.getLevels (0).size(), row.points);
        EXPECT_EQ (display.getSamplesPerBlock(), row.samplesPerPoint);
    }

    // A block far past the span runs into the one point.
    auto buffer = constant ({ 0.25f }, 65536);
    detector.processAudio (buffer);
    EXPECT_EQ (display.getLevels (0).size(), 1u);
}
