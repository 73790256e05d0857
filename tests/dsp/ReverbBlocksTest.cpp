/*
 * Tests two building blocks of a reverb: the per-line filters of a feedback delay network
 * configuration, and a diffuser that shuffles, delays and mixes channels. The diffuser tests
 * inject seeded generators, so its random layout is repeatable, and read its public layout fields
 * to predict the output. They send in impulses or noise frame by frame after prepare and
 * setDelaySize, then compare arrival times, mix signs and energy with the prediction.
 */
#include <thrum/dsp/ChannelDiffuser.h>
#include <thrum/dsp/DefaultFDNConfig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using ferrox::Reverb::ChannelDiffuser;
using Frame = ChannelDiffuser::Frame;
using Config = ferrox::Reverb::DefaultFDNConfig<float, 12>;

// About 1 / sqrt(8): eight entries of this magnitude have squares that sum to 1, which keeps the
// mix free of gain.
constexpr float mixGain = 0.35355338f;
constexpr int nCh = ChannelDiffuser::numChannels;

TEST (DefaultFDNConfig, ConstructionPrepareAndReset)
{
    Config config;
    EXPECT_EQ (config.fs, 48000.0f);
    ASSERT_EQ (config.delayLineFilters.size(), 12u);
    for (const auto& filter : config.delayLineFilters)
    {
        ASSERT_EQ (filter.state.size(), 1u);
        EXPECT_EQ (filter.state[0][1], 0.0f);
    }

    config.prepare (44100.0);
    EXPECT_EQ (config.fs, 44100.0f);

    // Sets recognisable coefficients and runs one sample, so the checks after reset can tell
    // cleared state from coefficients that must survive.
    for (auto& filter : config.delayLineFilters)
    {
        filter.a0 = 1.0f;
        filter.a1 = -0.5f;
        filter.b0 = 0.25f;
        filter.b1 = 0.125f;
        filter.processSample (1.0f);
    }
    config.reset();

    for (const auto& filter : config.delayLineFilters)
    {
        EXPECT_EQ (filter.state[0][1], 0.0f);
        EXPECT_EQ (filter.a0, 1.0f);
        EXPECT_EQ (filter.a1, -0.5f);
        EXPECT_EQ (filter.b0, 0.25f);
        EXPECT_EQ (filter.b1, 0.125f);
    }
    EXPECT_EQ (config.fs, 44100.0f);
}

TEST (DefaultFDNConfig, LineFilterIsFirstOrderRecursion)
{
    // H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1): impulse response b0, then
    // (b1 - a1 b0) (-a1)^(n-1).
    Config config;
    auto& filter = config.delayLineFilters[3];
    filter.a0 = 1.0f;
    filter.a1 = -0.6f;
    filter.b0 = 0.5f;
    filter.b1 = 0.2f;

    EXPECT_FLOAT_EQ (filter.processSample (1.0f), 0.5f);
    // This is b1 - a1 * b0 = 0.2 + 0.3 = 0.5, the second output. Each later one is 0.6 times the
    // one before, so the third is 0.3.
    float expected = 0.2f + 0.6f * 0.5f;
    for (int n = 1; n < 20; ++n)
    {
        EXPECT_NEAR (filter.processSample (0.0f), expected, 1.0e-6f) << n;
        expected *= 0.6f;
    }
}

class ChannelDiffuserTest : public testing::Test
{
protected:
    ChannelDiffuserTest() : diffuser (std::make_unique<ChannelDiffuser>()) {}

    static Frame impulseOn (int channel)
    {
        Frame frame {};
        frame[(size_t) channel] = 1.0f;
        return frame;
    }

    // Searches channelOrder backwards: entry j names the input channel that feeds delay line j.
    // After prepare the order holds each channel once, so a valid channel is found; callers use
    // the result as an index without testing for -1.
    int outputFedBy (int channel) const
    {
        for (int j = 0; j < nCh; ++j)
            if (diffuser->channelOrder[(size_t) j] == channel)
                return j;
        return -1;
    }

    static int hadamardSign (int row, int column)
    {
        // Sylvester order: H[i][j] = (-1)^popcount(i & j).
        int bits = row & column, parity = 0;
        // Each pass clears the lowest set bit and flips the parity. Row 3 and column 5 share one
        // bit, giving -1; row 3 and column 7 share two, giving 1.
        for (; bits != 0; bits &= bits - 1)
            parity ^= 1;
        return parity != 0 ? -1 : 1;
    }

    std::unique_ptr<ChannelDiffuser> diffuser;
};

TEST_F (ChannelDiffuserTest, LayoutStaysInsideItsRanges)
{
    std::mt19937 generator (12345);
    for (int draw = 0; draw < 100; ++draw)
    {
        diffuser->prepare (48000.0, generator);
        SCOPED_TRACE (draw);

        // The scale is samples per millisecond: 48000 / 1000 = 48.
        EXPECT_EQ (diffuser->delayScale, 48.0f);
        EXPECT_EQ (diffuser->writeIndex, 0);

        // Sorting a copy leaves the diffuser's own order alone. The sorted copy must read 0, 1, 2
        // and so on, which proves that no channel is lost or used twice.
        auto order = diffuser->channelOrder;
        std::sort (order.begin(), order.end());
        for (int j = 0; j < nCh; ++j)
            EXPECT_EQ (order[(size_t) j], j);

        for (size_t j = 0; j < (size_t) nCh; ++j)
        {
            EXPECT_GE (diffuser->relativeDelays[j], (float) ((double) (j + 1) / 9.0));
            EXPECT_LT (diffuser->relativeDelays[j], (float) ((double) (j + 2) / 9.0));
            EXPECT_TRUE (diffuser->polarities[j] == 1.0f || diffuser->polarities[j] == -1.0f);
        }
    }
}

TEST_F (ChannelDiffuserTest, EveryPrepareDrawsAFreshLayout)
{
    // Same seed, same layout: an injected generator makes a layout reproducible.
    std::mt19937 first (99), second (99);
    diffuser->prepare (48000.0, first);
    const auto delays = diffuser->relativeDelays;
    const auto order = diffuser->channelOrder;
    const auto polarities = diffuser->polarities;

    auto other = std::make_unique<ChannelDiffuser>();
    other->prepare (48000.0, second);
    EXPECT_EQ (other->relativeDelays, delays);
    EXPECT_EQ (other->channelOrder, order);
    EXPECT_EQ (other->polarities, polarities);

    // Preparing again moves on to new draws, and so does the seeded prepare.
    diffuser->prepare (48000.0, first);
    EXPECT_NE (diffuser->relativeDelays, delays);
    other->prepare (48000.0);
    EXPECT_NE (other->relativeDelays, delays);

    // Over many draws every channel is shuffled somewhere else at least once.
    std::mt19937 generator (5);
    std::array<bool, (size_t) nCh> moved {};
    int negative = 0;
    for (int draw = 0; draw < 100; ++draw)
    {
        diffuser->prepare (48000.0, generator);
        for (size_t j = 0; j < (size_t) nCh; ++j)
        {
            moved[j] = moved[j] || diffuser->channelOrder[j] != (int64_t) j;
            negative += diffuser->polarities[j] < 0.0f ? 1 : 0;
        }
    }
    EXPECT_TRUE (std::all_of (moved.begin(), moved.end(), [] (bool b) { return b; }));
    // 100 layouts of eight polarities are 800 draws, so about 400 negatives are expected. The
    // fixed seed makes the count the same on each run.
    EXPECT_GT (negative, 300);
    EXPECT_LT (negative, 500);
}

TEST_F (ChannelDiffuserTest, ZeroSizeDelaysByOneFrameThroughAnOrthogonalMix)
{
    std::mt19937 generator (2024);
    diffuser->prepare (48000.0, generator);
    // A size of 0 still leaves a delay of one frame, so an impulse is read back on the following
    // call.
    diffuser->setDelaySize (0.0f);

    // Column c of the mix matrix is the response, one frame later, to an impulse on channel c.
    std::array<Frame, (size_t) nCh> columns {};
    for (int c = 0; c < nCh; ++c)
    {
        for (auto y : diffuser->processFrame (impulseOn (c)))
            ASSERT_EQ (y, 0.0f); // the frame before held silence
        // The silent frame brings out the response and also leaves silence stored, so the next
        // channel's impulse starts clean.
        columns[(size_t) c] = diffuser->processFrame (Frame {});
        diffuser->setDelaySize (0.0f);
    }

    for (int c = 0; c < nCh; ++c)
    {
        const auto j = outputFedBy (c);
        for (int i = 0; i < nCh; ++i)
        {
            // Input c enters line j, the mix spreads it over the outputs with the signs of column
            // j, and each output then applies its own polarity.
            const auto expected = mixGain * (float) hadamardSign (i, j) * diffuser->polarities[(size_t) i];
            EXPECT_FLOAT_EQ (columns[(size_t) c][(size_t) i], expected) << "input " << c << " output " << i;
        }

        // A column's product with itself must be 1 and with any other column 0. That makes the mix
        // orthogonal, the property that the energy test relies on.
        for (int d = 0; d < nCh; ++d)
        {
            float dot = 0.0f;
            for (size_t i = 0; i < (size_t) nCh; ++i)
                dot += columns[(size_t) c][i] * columns[(size_t) d][i];
            EXPECT_NEAR (dot, c == d ? 1.0f : 0.0f, 1.0e-6f);
        }
    }
}

TEST_F (ChannelDiffuserTest, ImpulseArrivesAfterItsChannelDelay)
{
    struct Case
    {
        unsigned seed;
        double sampleRate;
        float sizeMs;
        int channel;
    };
    const Case cases[] = {
        { 1, 48000.0, 10.0f, 0 },
        { 2, 48000.0, 50.0f, 0 },
        { 3, 44100.0, 123.4f, 5 },
        { 4, 96000.0, 1.0f, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "seed " << c.seed << " size " << c.sizeMs << " channel " << c.channel);
        std::mt19937 generator (c.seed);
        diffuser->prepare (c.sampleRate, generator);
        diffuser->setDelaySize (c.sizeMs);

        const auto j = outputFedBy (c.channel);
        const auto delay = diffuser->relativeDelays[(size_t) j] * c.sizeMs * (float) c.sampleRate / 1000.0f;
        // The fraction is dropped and the delay is at least one frame, so the impulse arrives
        // whole in a single frame.
        const auto arrival = (int) std::floor (std::max (delay, 1.0f));

        for (int n = 0; n <= arrival; ++n)
        {
            const auto& out = diffuser->processFrame (n == 0 ? impulseOn (c.channel) : Frame {});
            for (auto y : out)
            {
                // All outputs stay silent until the arrival frame and then respond together,
                // because no entry of the mix is zero. Signs are ignored here, as they depend on
                // the drawn layout.
                if (n < arrival)
                    ASSERT_EQ (y, 0.0f) << "frame " << n;
                else
                    EXPECT_FLOAT_EQ (std::abs (y), mixGain);
            }
        }
    }
}

TEST_F (ChannelDiffuserTest, PreservesEnergy)
{
    std::mt19937 generator (77);
    diffuser->prepare (48000.0, generator);
    diffuser->setDelaySize (40.0f);

    std::mt19937 noise (8);
    std::normal_distribution<float> dist;
    const int inputFrames = 20000;
    // That is 1922 frames, while delays stay below 40 * 48 = 1920. Silence for this long drains
    // the lines; stopping sooner would leave part of the input energy uncounted.
    const int tailFrames = 40 * 48 + 2; // longer than the longest delay

    double inputEnergy = 0.0, outputEnergy = 0.0;
    for (int n = 0; n < inputFrames + tailFrames; ++n)
    {
        Frame in {};
        if (n < inputFrames)
            for (auto& x : in)
            {
                x = dist (noise);
                inputEnergy += (double) x * x;
            }

        for (auto y : diffuser->processFrame (in))
            outputEnergy += (double) y * y;
    }

    // The totals are compared, not single frames, because the delays spread each frame's energy
    // over later ones.
    EXPECT_NEAR (outputEnergy / inputEnergy, 1.0, 1.0e-5);
}

TEST_F (ChannelDiffuserTest, PrepareClearsTheRings)
{
    std::mt19937 generator (3);
    diffuser->prepare (48000.0, generator);
    diffuser->setDelaySize (5.0f);
    // At 5 ms the delays lie between about 26 and 240 frames, so after 100 frames the rings still
    // hold signal that has not come out.
    for (int n = 0; n < 100; ++n)
        diffuser->processFrame (Frame { 1, 2, 3, 4, 5, 6, 7, 8 });

    diffuser->prepare (48000.0, generator);
    diffuser->setDelaySize (5.0f);
    // 500 frames outlast the longest possible delay of 240, so anything left in the rings within
    // that reach would be heard.
    for (int n = 0; n < 500; ++n)
        for (auto y : diffuser->processFrame (Frame {}))
            ASSERT_EQ (y, 0.0f);
}
} // namespace
