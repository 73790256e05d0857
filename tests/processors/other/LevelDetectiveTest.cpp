/*
 * Tests the envelope follower and the display that draws its traces. Constant inputs make the
 * expected level a plain exponential, so the time constants, the steady value for two channels and
 * the bypassed output can be checked by formula. The display tests cover its rings: how many
 * points they have after prepare, that preparing again allocates nothing, and that one thread may
 * prepare and push samples while another paints. In the traces, 0 carries the input and 1 the
 * level.
 */
#include <thrum/processors/other/LevelDetective.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace ferrox::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;

// Makes one channel for each value listed, filled with that value throughout.
juce::AudioBuffer<float> constant (std::initializer_list<float> channelValues, int numSamples)
{
    juce::AudioBuffer<float> buffer ((int) channelValues.size(), numSamples);
    int ch = 0;
    for (const auto value : channelValues)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch++), value, numSamples);
    return buffer;
}
} // namespace

TEST (LevelDetective, DescribesItself)
{
    LevelDetective detective;
    EXPECT_EQ (detective.getName(), "Level Detective");
    EXPECT_EQ (detective.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (detective.getOutputPortType (0), PortType::Level);
    EXPECT_EQ (detective.getUIOptions().backgroundColour.getARGB(), 0xFF007474u);
    EXPECT_EQ (detective.getUIOptions().powerColour.getARGB(), 0xFFE7C300u);
    EXPECT_EQ (detective.getUIOptions().description, "A simple envelope follower");
}

TEST (LevelDetective, RisesWithTheAttackAndFallsWithTheRelease)
{
    for (const auto [attackMs, releaseMs] : { std::pair { 10.0f, 400.0f }, std::pair { 1.0f, 10.0f }, std::pair { 100.0f, 1000.0f } })
    {
        SCOPED_TRACE (testing::Message() << attackMs << " ms / " << releaseMs << " ms");
        ProcessorBench bench ("Level Detective", fs, blockSize);
        bench.setParameter ("attack", attackMs);
        bench.setParameter ("release", releaseMs);

        const int settle = (int) fs;
        // One second of 0.5, then one second of silence. The longest release, 1000 ms, is 48000
        // samples, so its reading falls on the very last sample of the buffer.
        auto input = constant ({ 0.5f }, 2 * settle);
        input.clear (0, settle, settle);
        const auto level = bench.run ({ input })[0];
        ASSERT_EQ (level.getNumChannels(), 1);

        const auto attackSamples = (int) (attackMs * 0.001f * fs);
        // The attack time is the time constant: after it the level has covered 1 - 1/e of the
        // step, here 0.316 of 0.5. For 10 ms that is 480 samples, read at index 479.
        EXPECT_NEAR (level.getSample (0, attackSamples - 1), 0.5f * (1.0f - std::exp (-1.0f)), 1.0e-3f);
        // The rise may approach the input level but must not overshoot it.
        EXPECT_LE (level.findMinMax (0, 0, settle).getEnd(), 0.5f);

        const auto top = level.getSample (0, settle - 1);
        const auto releaseSamples = (int) (releaseMs * 0.001f * fs);
        // Dividing by the level at the start of the fall leaves the pure decay, 1/e = 0.368 after
        // one release time, even where a slow attack stopped just short of 0.5.
        EXPECT_NEAR (level.getSample (0, settle + releaseSamples - 1) / top, std::exp (-1.0f), 2.0e-3f);
    }
}

TEST (LevelDetective, OppositeChannelsReadTheirMeanAbsoluteValue)
{
    // The follower's last steps stall a few ulps short of the level.
    for (const auto [left, right] : { std::pair { 0.5f, -0.5f }, std::pair { 0.2f, -0.6f } })
    {
        ProcessorBench bench ("Level Detective", fs, blockSize);
        const auto level = bench.run ({ constant ({ left, right }, 48000) })[0];
        EXPECT_NEAR (level.getSample (0, 47999), 0.5f * (std::abs (left) + std::abs (right)), 1.0e-5f) << left << ", " << right;
    }
}

TEST (LevelDetective, BypassedTheLevelIsSilentAndTheDisplayShowsZeros)
{
    ProcessorBench bench ("Level Detective", fs, blockSize);
    // A second of signal first, so that the level trace holds values that the bypassed second has
    // to replace.
    bench.run ({ constant ({ 0.5f }, 48000) });
    bench.setBypassed (true);
    const auto level = bench.run ({ constant ({ 0.5f }, 48000) })[0];
    EXPECT_EQ (level.getMagnitude (0, 48000), 0.0f);

    // The last second of the level trace is zeros (the ring holds two seconds).
    auto& display = bench.processorAs<LevelDetective>().getDisplay();
    const auto trace = display.getLevels (1);
    const auto numPoints = (int) trace.size();
    // Two seconds at one point per 480-sample block: 96000 / 480 = 200.
    ASSERT_EQ (numPoints, 200);
    // Walks back from the newest point over 99 of the 100 points that the bypassed second pushed,
    // leaving out the one next to the switch. Adding numPoints keeps the index from going
    // negative: position 3 less 5 becomes 198.
    for (int i = 0; i < numPoints / 2 - 1; ++i)
        ASSERT_EQ (trace[(size_t) ((display.getNextSample (1) - i + numPoints) % numPoints)], juce::Range<float>()) << i;
    // The input trace goes on showing the signal during bypass.
    const auto newest = display.getLevels (0)[(size_t) display.getNextSample (0)];
    EXPECT_EQ (newest, juce::Range<float> (0.5f, 0.5f));
}

TEST (LevelDetective, DisplayPointsFollowRateAndBlockSize)
{
    struct Row
    {
        double rate;
        int block, points, samplesPerPoint;
    };
    // Points are two seconds of samples divided by the block, rounded down: 96000 / 512 = 187.5
    // gives 187. Where that exceeds 8192, the samples per point are raised instead: 96000 / 8192 =
    // 11.7 gives 12. One detective serves all rows, so its rings are both grown and shrunk.
    const Row rows[] = {
        { 48000.0, 512, 187, 512 },
        { 44100.0, 512, 172, 512 },
        { 96000.0, 2048, 93, 2048 },
        { 192000.0, 64, 6000, 64 },
        { 48000.0, 1, 8192, 12 }, // the rings' capacity: more samples per point, the span stays
        { 48000.0, 0, 8192, 12 }, // no block at all still gives a ring
        { 22050.0, 65536, 1, 65536 }, // a block longer than the span: one point
    };

    LevelDetective detective;
    auto& display = detective.getDisplay();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.rate << " Hz, " << row.block);
        detective.prepare (row.rate, row.block);
        EXPECT_EQ (display.getBufferSize(), row.points);
        EXPECT_EQ ((int) display.getLevels (0).size(), row.points);
        EXPECT_EQ (display.getSamplesPerBlock(), row.samplesPerPoint);
    }
}

TEST (LevelDetective, PrepareNeverReallocatesTheDisplay)
{
    LevelDetective detective;
    // Preparing and processing once beforehand keeps any first-use set-up out of the counts below.
    detective.prepareProcessing (48000.0, 64);
    auto buffer = constant ({ 0.3f }, 64);
    detective.processAudioBlock (buffer);

    // From 1500 points this asks for 24000, beyond the 8192 limit; the next call asks for 21.
    // Neither direction may allocate.
    EXPECT_EQ (countAllocations ([&] { detective.getDisplay().prepare (192000.0, 16); }), 0);
    EXPECT_EQ (countAllocations ([&] { detective.getDisplay().prepare (44100.0, 4096); }), 0);
}

TEST (LevelDetective, PrepareWhileTheDisplayPaints)
{
    // The graph may prepare on the audio thread while the editor paints:
    // the rings must stay where they are (a sanitizer build sees any use after free).
    LevelDetective detective;
    auto& display = detective.getDisplay();
    display.setSize (300, 120);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
                       {
                           // Its blocks push both traces, as processAudio does.
                           for (int i = 0; ! stop; ++i)
                           {
                               // Five sizes against two rates: as 5 and 2 share no factor, ten
                               // passes go through all ten pairs.
                               const int sizes[] = { 1, 16, 64, 512, 2048 };
                               const auto block = sizes[i % 5];
                               detective.prepare (i % 2 == 0 ? 48000.0 : 192000.0, block);
                               for (int n = 0; n < block; ++n)
                               {
                                   display.pushSample (0, std::sin (0.01f * (float) (i + n)));
                                   display.pushSample (1, 0.5f);
                               }
                           }
                       });

    juce::Image image (juce::Image::ARGB, 300, 120, true);
    for (int i = 0; i < 500; ++i)
    {
        juce::Graphics g (image);
        display.paint (g);
    }
    // The thread loops until it sees this flag, so it must be set before join, which would
    // otherwise never return. No value is compared: the test passes by getting here.
    stop = true;
    audio.join();
    SUCCEED();
}
