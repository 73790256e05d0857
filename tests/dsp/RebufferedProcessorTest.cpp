/*
 * Checks that a processor which gathers host blocks into buffers of one fixed size delays the
 * stream by exactly that size and processes each sample once. A doubling routine takes the place
 * of real processing, and runStream feeds it streams cut into chosen block sizes, so the output
 * can be compared with the input shifted and doubled. Each test calls prepareRebuffering before
 * the first block, since the buffer size is settled there. Further tests cover when the routine
 * runs, a restart by a second prepare, and channels beyond the prepared count.
 */
#include <thrum/dsp/RebufferedProcessor.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
// Doubles every sample, so the output shows both the delay and that each
// sample went through the routine exactly once.
class DoublingProcessor : public ferrox::RebufferedProcessor<float>
{
public:
    explicit DoublingProcessor (int size) : wantedSize (size) {}

    // The result is a request to the base class; getRebufferSize gives the size really in use,
    // which is 1 when 0 is asked for.
    int prepare (const juce::dsp::ProcessSpec&) override { return wantedSize; }

    void processRebufferedBlock (const ferrox::BlockView& block) noexcept override
    {
        // The routine must be handed full buffers, however short or long the host blocks were.
        EXPECT_EQ (block.numSamples, getRebufferSize());
        for (int ch = 0; ch < block.numChannels; ++ch)
            for (int n = 0; n < block.numSamples; ++n)
                block.getWritePointer (ch)[n] *= 2.0f;
        ++routineCalls;
    }

    // Makes the base class's position visible, so a test can see how far a part-filled buffer has
    // got.
    int getWritePosition() const noexcept { return writePosition; }

    int routineCalls = 0;

private:
    int wantedSize;
};

constexpr int numChannels = 2;

// Feeds a stream through the processor in the given block sizes (repeated
// until the stream ends) and returns the output stream of each channel.
std::vector<std::vector<float>> runStream (DoublingProcessor& processor, const std::vector<std::vector<float>>& input, const std::vector<int>& blockSizes)
{
    // processBlock overwrites its channels, so it works on a copy and the caller's input stays
    // intact for comparison.
    auto output = input;
    const auto length = (int) input[0].size();

    // b moves on even when an empty block leaves start where it was, which lets patterns with
    // zeros advance. A pattern of zeros alone would loop forever.
    for (int start = 0, b = 0; start < length; ++b)
    {
        // The last block is cut to what remains: 1000 samples in blocks of 16 end with a block of
        // 8.
        const auto n = std::min (blockSizes[(size_t) b % blockSizes.size()], length - start);
        float* channels[numChannels];
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            channels[ch] = output[ch].data() + start;
        processor.processBlock (ferrox::BlockView (channels, numChannels, n));
        start += n;
    }
    return output;
}

// No ramp value is zero, so a zero in the output cannot be a doubled sample. The different slopes
// reveal swapped channels, and the values are exact in float, which permits exact comparison.
std::vector<std::vector<float>> makeRamps (int length)
{
    std::vector<std::vector<float>> input (numChannels, std::vector<float> ((size_t) length));
    for (size_t n = 0; n < (size_t) length; ++n)
    {
        input[0][n] = (float) n + 1.0f;
        input[1][n] = -0.5f * ((float) n + 1.0f);
    }
    return input;
}

TEST (RebufferedProcessor, DelaysByTheRebufferSizeForAnyHostBlocks)
{
    constexpr int size = 64;
    const std::vector<std::vector<int>> blockPatterns = {
        { 16 },                        // smaller
        { 64 },                        // equal
        { 100 },                       // larger, not a multiple
        { 200 },                       // more than three buffers at once
        { 1, 63, 64, 65, 7, 300, 33 }, // changing
        { 0, 5, 0, 129 },              // with empty blocks
    };

    for (const auto& pattern : blockPatterns)
    {
        SCOPED_TRACE (testing::PrintToString (pattern));
        DoublingProcessor processor (size);
        processor.prepareRebuffering ({ 48000.0, 512, numChannels });
        EXPECT_EQ (processor.getRebufferSize(), size);

        const auto input = makeRamps (1000);
        const auto output = runStream (processor, input, pattern);

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            for (size_t n = 0; n < input[ch].size(); ++n)
                ASSERT_EQ (output[ch][n], n < (size_t) size ? 0.0f : 2.0f * input[ch][n - size]) << "channel " << ch << " sample " << n;
    }
}

TEST (RebufferedProcessor, ImpulseComesOutAfterTheLatency)
{
    // 441 exceeds the host block of 256, so one buffer has to fill across two blocks.
    for (int size : { 1, 32, 441 })
    {
        DoublingProcessor processor (size);
        processor.prepareRebuffering ({ 44100.0, 256, numChannels });

        std::vector<std::vector<float>> input (numChannels, std::vector<float> (2000, 0.0f));
        input[0][0] = input[1][0] = 1.0f;
        const auto output = runStream (processor, input, { 256 });

        for (const auto& channel : output)
        {
            const auto peak = std::max_element (channel.begin(), channel.end());
            EXPECT_EQ (peak - channel.begin(), processor.getRebufferSize());
            // A sum of exactly 2 rules out a second copy of the impulse or a remnant beside the
            // peak.
            EXPECT_EQ (std::accumulate (channel.begin(), channel.end(), 0.0f), 2.0f);
        }
    }
}

TEST (RebufferedProcessor, ZeroSizeRequestStillMakesProgress)
{
    // A size of 0 could never fill a buffer; it runs as the smallest size instead of hanging.
    DoublingProcessor processor (0);
    processor.prepareRebuffering ({ 48000.0, 64, numChannels });
    EXPECT_EQ (processor.getRebufferSize(), 1);

    const auto output = runStream (processor, makeRamps (10), { 4 });
    EXPECT_EQ (output[0][0], 0.0f);
    EXPECT_EQ (output[0][1], 2.0f);
    // With a delay of one sample, output 9 is input 8 doubled: 2 * 9 = 18.
    EXPECT_EQ (output[0][9], 18.0f);
}

TEST (RebufferedProcessor, RoutineRunsWhenEachBufferFills)
{
    DoublingProcessor processor (64);
    processor.prepareRebuffering ({ 48000.0, 100, numChannels });

    std::vector<float> left (100), right (100);
    float* channels[] = { left.data(), right.data() };

    processor.processBlock (ferrox::BlockView (channels, numChannels, 100));
    EXPECT_EQ (processor.routineCalls, 1);
    processor.processBlock (ferrox::BlockView (channels, numChannels, 100));
    // The first 100 samples fill one buffer of 64 and leave 36. The next 100 make that 136, which
    // is two more buffers with 8 left over.
    EXPECT_EQ (processor.routineCalls, 3);
    EXPECT_EQ (processor.getWritePosition(), 8);
}

TEST (RebufferedProcessor, PrepareStartsOverInSilence)
{
    DoublingProcessor processor (16);
    processor.prepareRebuffering ({ 48000.0, 64, numChannels });
    // 40 samples fill two buffers of 16 and leave 8 waiting, so there is old signal for the second
    // prepare to discard.
    runStream (processor, makeRamps (40), { 40 });

    processor.prepareRebuffering ({ 48000.0, 64, numChannels });
    const auto output = runStream (processor, makeRamps (32), { 32 });
    for (size_t n = 0; n < 16; ++n)
        EXPECT_EQ (output[0][n], 0.0f);
    EXPECT_EQ (output[0][16], 2.0f);
}

TEST (RebufferedProcessor, ChannelsBeyondThePreparedCountAreSilenced)
{
    DoublingProcessor processor (8);
    // One channel is prepared but two are passed below. The second must come out as zeros, not as
    // its unprocessed input of 1.
    processor.prepareRebuffering ({ 48000.0, 64, 1 });

    std::vector<float> a (20, 1.0f), b (20, 1.0f);
    float* channels[] = { a.data(), b.data() };
    processor.processBlock (ferrox::BlockView (channels, 2, 20));

    for (size_t n = 0; n < 20; ++n)
    {
        EXPECT_EQ (a[n], n < 8 ? 0.0f : 2.0f);
        EXPECT_EQ (b[n], 0.0f);
    }
}
} // namespace
