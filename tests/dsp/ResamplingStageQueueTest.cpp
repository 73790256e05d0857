// The resampling stage with a queue of surplus samples per channel, driven
// with internal blocks of chosen lengths through a pass-through resampler.
#include <thrum/dsp/BaseResampler.h>
#include <thrum/dsp/ResamplingStage.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Returns as many samples as it is given, unchanged, so the numbers in the output show directly
// what the queue did.
struct Identity : ferrox::ResamplingTypes::BaseResampler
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

using Samples = std::vector<float>;

// Each test gets a fresh fixture, so its stage starts with an empty queue and its numbering at 1.
class QueuedOutPass : public ::testing::Test
{
protected:
    static constexpr int hostBlock = 8;

    void SetUp() override { stage.prepare ({ 48000.0, (juce::uint32) hostBlock, 2 }, 48000.0); }

    /** Delivers count samples numbered on from the last delivery (channel 1 negated) into a host block. */
    Samples deliver (int count, int hostSamples = hostBlock)
    {
        // The buffer holds at least one sample even for a count of 0; the view passed to
        // resampleOut carries the real count.
        ferrox::SampleBuffer<float> internal (2, std::max (count, 1));
        for (int n = 0; n < count; ++n)
        {
            internal.getWritePointer (0)[n] = (float) ++sampleNumber;
            internal.getWritePointer (1)[n] = -(float) sampleNumber;
        }
        ferrox::SampleBuffer<float> host (2, std::max (hostSamples, 1));
        for (int ch = 0; ch < 2; ++ch)
            std::fill (host.getWritePointer (ch), host.getWritePointer (ch) + host.getNumSamples(), 999.0f); // unprocessed input

        stage.resampleOut (ferrox::BlockView { internal, count }, ferrox::BlockView { host, hostSamples });
        // Channel 1 must mirror channel 0, which shows that both queues drop, hold and release the
        // same samples.
        for (int n = 0; n < hostSamples; ++n)
            EXPECT_EQ (host.getReadPointer (1)[n], -host.getReadPointer (0)[n]) << "sample " << n;
        return { host.getReadPointer (0), host.getReadPointer (0) + hostSamples };
    }

    ferrox::ResamplingStage<Identity, 4> stage;
    // Runs on across deliveries and is not reset by prepare, so a lost sample shows as a gap in
    // the expected numbers.
    int sampleNumber = 0;
};
} // namespace

TEST_F (QueuedOutPass, SurplusSamplesQueueAndComeOutInOrder)
{
    EXPECT_EQ (deliver (10), (Samples { 1, 2, 3, 4, 5, 6, 7, 8 }));         // 9, 10 queued
    EXPECT_EQ (deliver (9), (Samples { 9, 10, 11, 12, 13, 14, 15, 16 }));   // 17 to 19 queued
    EXPECT_EQ (deliver (6), (Samples { 17, 18, 19, 20, 21, 22, 23, 24 }));  // 25 queued
    // One queued sample and six new ones make seven for eight places, so 31 is repeated to fill
    // the last.
    EXPECT_EQ (deliver (6), (Samples { 25, 26, 27, 28, 29, 30, 31, 31 }));  // one short: held
    EXPECT_EQ (deliver (9), (Samples { 32, 33, 34, 35, 36, 37, 38, 39 }));
}

TEST_F (QueuedOutPass, ShortfallBeyondTheQueueSilencesTheBlockAndEmptiesIt)
{
    deliver (11); // three queued
    // Three queued and three new samples are two short of eight. The block is silenced and all
    // six, 9 to 14, are discarded, so the next one starts at 15.
    EXPECT_EQ (deliver (3), Samples (8, 0.0f));
    EXPECT_EQ (deliver (8), (Samples { 15, 16, 17, 18, 19, 20, 21, 22 }));
}

TEST_F (QueuedOutPass, QueueKeepsTheNewestWhenFull)
{
    deliver (14); // six left over, room for four: 9 and 10 go
    // The four kept samples and four new ones fill the block exactly.
    EXPECT_EQ (deliver (4), (Samples { 11, 12, 13, 14, 15, 16, 17, 18 }));
}

TEST_F (QueuedOutPass, TinyHostBlocksDrawOnTheQueue)
{
    deliver (11);
    // With nothing delivered, the output comes from the queue alone; 9 to 11 are used up over two
    // calls.
    EXPECT_EQ (deliver (0, 2), (Samples { 9, 10 }));
    EXPECT_EQ (deliver (0, 1), (Samples { 11 }));
    EXPECT_TRUE (deliver (0, 0).empty());
    EXPECT_EQ (deliver (8), (Samples { 12, 13, 14, 15, 16, 17, 18, 19 }));
}

TEST_F (QueuedOutPass, PrepareEmptiesTheQueue)
{
    deliver (11);
    stage.prepare ({ 48000.0, (juce::uint32) hostBlock, 2 }, 48000.0);
    // Without the second prepare this block would begin with the queued 9, 10 and 11.
    EXPECT_EQ (deliver (8), (Samples { 12, 13, 14, 15, 16, 17, 18, 19 }));
}
