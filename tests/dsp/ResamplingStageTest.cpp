#include "SineFit.h"

#include <thrum/dsp/LanczosResampler.h>
#include <thrum/dsp/ResamplingStage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
using LanczosStage = ferrox::ResamplingStage<ferrox::ResamplingTypes::LanczosResampler<8192, 8>>;

juce::dsp::ProcessSpec makeProcessSpec (double sampleRate, int blockSize, int numChannels)
{
    return { sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };
}

/**
    Passes every sample straight through, so the stage's own out-pass rules
    can be driven with internal blocks of any chosen length.
*/
struct PassThroughResampler : ferrox::ResamplingTypes::BaseResampler
{
    void prepare (double, double) override {}
    void reset() override {}
    void setResampleRatio (float) override {}
    float getResampleRatio() const noexcept override { return 1.0f; }

    size_t process (const float* input, float* output, size_t numSamples) noexcept override
    {
        std::copy (input, input + numSamples, output);
        return numSamples;
    }
};

/**
    Drives a pass-through stage's resampleOut with internal blocks of
    numbered samples; Stage is the stage type (single carried sample, or a
    queue of them).
*/
template <typename Stage>
class OutPassFixture : public ::testing::Test
{
protected:
    static constexpr int hostBlock = 8;

    void SetUp() override { stage.prepare (makeProcessSpec (48000.0, hostBlock, 2), 48000.0); }

    /** Delivers `count` internal samples numbered on from the last delivery (channel 1 negated). */
    std::vector<float> deliver (int count, int hostSamples = hostBlock)
    {
        ferrox::SampleBuffer<float> internal (2, count);
        for (int n = 0; n < count; ++n)
        {
            internal.getWritePointer (0)[n] = (float) ++sampleNumber;
            internal.getWritePointer (1)[n] = -(float) sampleNumber;
        }

        ferrox::SampleBuffer<float> host (2, std::max (hostSamples, 1));
        for (int ch = 0; ch < 2; ++ch)
            std::fill (host.getWritePointer (ch), host.getWritePointer (ch) + host.getNumSamples(), 999.0f); // the "dry" input

        stage.resampleOut (ferrox::BlockView { internal }, ferrox::BlockView { host, hostSamples });

        for (int n = 0; n < hostSamples; ++n)
            EXPECT_EQ (host.getReadPointer (1)[n], -host.getReadPointer (0)[n]) << "sample " << n;
        return { host.getReadPointer (0), host.getReadPointer (0) + hostSamples };
    }

    Stage stage;
    int sampleNumber = 0;
};

using StageOutPass = OutPassFixture<ferrox::ResamplingStage<PassThroughResampler>>;
using QueuedOutPass = OutPassFixture<ferrox::ResamplingStage<PassThroughResampler, 4>>;

using Samples = std::vector<float>;
} // namespace

TEST_F (StageOutPass, ExactCountIsCopied)
{
    EXPECT_EQ (deliver (8), (Samples { 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F (StageOutPass, SurplusSampleIsCarriedIntoTheNextBlock)
{
    EXPECT_EQ (deliver (9), (Samples { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (deliver (8), (Samples { 9, 10, 11, 12, 13, 14, 15, 16 }));
    EXPECT_EQ (deliver (7), (Samples { 17, 18, 19, 20, 21, 22, 23, 24 }));
}

TEST_F (StageOutPass, TwoSurplusAfterACarryDropOneSample)
{
    EXPECT_EQ (deliver (9), (Samples { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (deliver (9), (Samples { 9, 10, 11, 12, 13, 14, 15, 16 })); // 17 is dropped, 18 carried
    EXPECT_EQ (deliver (8), (Samples { 18, 19, 20, 21, 22, 23, 24, 25 }));
}

TEST_F (StageOutPass, MissingLastSampleHoldsTheLastProcessedValue)
{
    EXPECT_EQ (deliver (7), (Samples { 1, 2, 3, 4, 5, 6, 7, 7 }));
    EXPECT_EQ (deliver (8), (Samples { 8, 9, 10, 11, 12, 13, 14, 15 }));
}

TEST_F (StageOutPass, SingleSampleBlockWithNothingDeliveredHoldsThePreviousBlock)
{
    EXPECT_EQ (deliver (1, 1), (Samples { 1 }));
    EXPECT_EQ (deliver (0, 1), (Samples { 1 }));
    EXPECT_EQ (deliver (1, 1), (Samples { 2 }));
}

TEST_F (StageOutPass, CountOffByTwoOrMoreClearsTheBlockAndDropsTheCarry)
{
    for (const auto count : { 6, 10, 0, 40 })
    {
        SCOPED_TRACE (count);
        deliver (9); // leaves a carried sample
        EXPECT_EQ (deliver (count), Samples (8, 0.0f));

        // Neither the stale carried sample nor a held value from before the gap comes back.
        const auto next = sampleNumber;
        EXPECT_EQ (deliver (7), (Samples { next + 1.0f, next + 2.0f, next + 3.0f, next + 4.0f, next + 5.0f, next + 6.0f, next + 7.0f, next + 7.0f }));
        deliver (9); // and settle again: one carried
        deliver (7);
    }
}

TEST_F (StageOutPass, EmptyHostBlockWritesNothingAndKeepsTheCarry)
{
    deliver (9);
    EXPECT_TRUE (deliver (1, 0).empty());
    EXPECT_EQ (deliver (8).front(), 9.0f);
}

TEST_F (StageOutPass, PrepareDropsTheCarriedSample)
{
    deliver (9);
    stage.prepare (makeProcessSpec (48000.0, hostBlock, 2), 48000.0);
    EXPECT_EQ (deliver (8), (Samples { 10, 11, 12, 13, 14, 15, 16, 17 }));
}

namespace
{
struct StageCase
{
    double hostRate, internalRate;
    int blockSize;
};

/**
    Runs a stereo stage over many blocks of a constant input of 1 with the
    internal processing negating the signal: every host sample after the
    start-up must then be about -1. An unprocessed sample would read +1, a
    cleared one 0.
*/
void checkEveryBlockIsProcessed (const StageCase& c)
{
    SCOPED_TRACE (testing::Message() << c.hostRate << " -> " << c.internalRate << " Hz, blocks of " << c.blockSize);

    LanczosStage stage;
    stage.prepare (makeProcessSpec (c.hostRate, c.blockSize, 2), c.internalRate);

    const auto ratio = c.internalRate / c.hostRate;
    const int numBlocks = std::max (4000 / c.blockSize, 60);
    const int settleSamples = 64;

    ferrox::SampleBuffer<float> host (2, c.blockSize);
    long hostTotal = 0, internalTotal = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (host.getWritePointer (ch), host.getWritePointer (ch) + c.blockSize, 1.0f);

        const ferrox::BlockView hostView { host };
        const auto internal = stage.resampleIn (hostView);

        // Once the look-ahead is filled, a host block never comes up a whole
        // sample or more off its exact share.
        if ((long) block * c.blockSize >= 16)
        {
            EXPECT_LT (std::abs (internal.numSamples - (double) c.blockSize * ratio), 1.0) << "block " << block;
        }
        internalTotal += internal.numSamples;
        hostTotal += c.blockSize;

        for (int ch = 0; ch < internal.numChannels; ++ch)
            for (int n = 0; n < internal.numSamples; ++n)
                internal.getWritePointer (ch)[n] *= -1.0f;

        stage.resampleOut (internal, hostView);

        if (block == 0)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < c.blockSize; ++n)
                    ASSERT_EQ (host.getReadPointer (ch)[n], 0.0f) << "first block, channel " << ch << ", sample " << n;
            continue;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int n = 0; n < c.blockSize; ++n)
            {
                if ((long) block * c.blockSize + n >= settleSamples + c.blockSize)
                {
                    ASSERT_NEAR (host.getReadPointer (ch)[n], -1.0f, 0.01f) << "block " << block << ", channel " << ch << ", sample " << n;
                }
            }
        }
    }

    // The internal stream keeps pace with the host: only the look-ahead is missing.
    EXPECT_NEAR ((double) internalTotal, (double) hostTotal * ratio, 10.0 * ratio + 1.0);
}
} // namespace

TEST (ResamplingStage, EveryHostSampleIsProcessedSignalAfterStartUp)
{
    const StageCase cases[] = {
        { 44100.0, 48000.0, 64 },  { 48000.0, 44100.0, 64 },  { 44100.0, 48000.0, 37 },
        { 48000.0, 44100.0, 37 },  { 44100.0, 48000.0, 1 },   { 44100.0, 48000.0, 2 },
        { 44100.0, 48000.0, 512 }, { 48000.0, 44100.0, 480 }, { 96000.0, 48000.0, 128 },
        { 22050.0, 48000.0, 100 }, { 48000.0, 48000.0, 64 },
    };
    for (const auto& c : cases)
        checkEveryBlockIsProcessed (c);
}

TEST (ResamplingStage, RoundTripKeepsASineClean)
{
    for (const auto& c : { StageCase { 44100.0, 48000.0, 64 }, StageCase { 48000.0, 44100.0, 256 }, StageCase { 96000.0, 48000.0, 128 } })
    {
        SCOPED_TRACE (testing::Message() << c.hostRate << " -> " << c.internalRate << " Hz, blocks of " << c.blockSize);

        LanczosStage stage;
        stage.prepare (makeProcessSpec (c.hostRate, c.blockSize, 1), c.internalRate);

        const int numBlocks = 8192 / c.blockSize;
        const auto cycles = 1000.0 / c.hostRate;
        const auto input = ferrox::test::makeSine (numBlocks * c.blockSize, cycles, 0.5);
        auto output = input;

        for (int block = 0; block < numBlocks; ++block)
        {
            float* channel = output.data() + block * c.blockSize;
            const ferrox::BlockView hostView { &channel, 1, c.blockSize };
            stage.resampleOut (stage.resampleIn (hostView), hostView);
        }

        const int skip = 4 * c.blockSize;
        const auto fit = ferrox::test::fitSine (output.data() + skip, (int) output.size() - skip, cycles);
        EXPECT_NEAR (fit.amplitude, 0.5, 0.005);
        EXPECT_LT (fit.residualRms, 1.0e-3);
    }
}

TEST (ResamplingStage, PrepareWithAnotherChannelCountStartsFromSilence)
{
    LanczosStage stage;
    stage.prepare (makeProcessSpec (44100.0, 64, 2), 48000.0);

    ferrox::SampleBuffer<float> stereo (2, 64), mono (1, 64);
    for (int block = 0; block < 3; ++block) // the second block leaves a carried sample
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (stereo.getWritePointer (ch), stereo.getWritePointer (ch) + 64, 1.0f);
        const ferrox::BlockView view { stereo };
        stage.resampleOut (stage.resampleIn (view), view);
    }

    stage.prepare (makeProcessSpec (44100.0, 64, 1), 48000.0);
    std::fill (mono.getWritePointer (0), mono.getWritePointer (0) + 64, 1.0f);
    const ferrox::BlockView view { mono };
    const auto internal = stage.resampleIn (view);
    EXPECT_EQ (internal.numChannels, 1);
    EXPECT_EQ (internal.numSamples, 60);

    stage.resampleOut (internal, view);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ (mono.getReadPointer (0)[n], 0.0f) << "sample " << n;
}

// With a queue of surplus samples: every surplus (up to the queue's room) is
// kept, so counts that wander by two or more still give an unbroken signal.
TEST_F (QueuedOutPass, SurplusSamplesQueueAndComeOutInOrder)
{
    EXPECT_EQ (deliver (10), (Samples { 1, 2, 3, 4, 5, 6, 7, 8 }));         // 9, 10 queued
    EXPECT_EQ (deliver (9), (Samples { 9, 10, 11, 12, 13, 14, 15, 16 }));   // 17 to 19 queued
    EXPECT_EQ (deliver (6), (Samples { 17, 18, 19, 20, 21, 22, 23, 24 }));  // 25 queued
    EXPECT_EQ (deliver (6), (Samples { 25, 26, 27, 28, 29, 30, 31, 31 }));  // one short: held
    EXPECT_EQ (deliver (9), (Samples { 32, 33, 34, 35, 36, 37, 38, 39 }));
}

TEST_F (QueuedOutPass, ShortfallBeyondTheQueueSilencesTheBlockAndEmptiesIt)
{
    deliver (11); // three queued
    EXPECT_EQ (deliver (3), Samples (8, 0.0f));
    EXPECT_EQ (deliver (8), (Samples { 15, 16, 17, 18, 19, 20, 21, 22 }));
}

TEST_F (QueuedOutPass, QueueKeepsTheNewestWhenFull)
{
    deliver (14); // six left over, room for four: 9 and 10 go
    EXPECT_EQ (deliver (4), (Samples { 11, 12, 13, 14, 15, 16, 17, 18 }));
}

TEST_F (QueuedOutPass, TinyHostBlocksDrawOnTheQueue)
{
    deliver (11);
    EXPECT_EQ (deliver (0, 2), (Samples { 9, 10 }));
    EXPECT_EQ (deliver (0, 1), (Samples { 11 }));
    EXPECT_TRUE (deliver (0, 0).empty());
    EXPECT_EQ (deliver (8), (Samples { 12, 13, 14, 15, 16, 17, 18, 19 }));
}

TEST_F (QueuedOutPass, PrepareEmptiesTheQueue)
{
    deliver (11);
    stage.prepare ({ 48000.0, (juce::uint32) hostBlock, 2 }, 48000.0);
    EXPECT_EQ (deliver (8), (Samples { 12, 13, 14, 15, 16, 17, 18, 19 }));
}
