#include <gtest/gtest.h>

#include <thrum/processors/drive/BoutiqueBass.h>
#include <thrum/processors/drive/ZuroVova.h>

#include "NeuralDriveTestSupport.h"

#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::test::setParameter;

/** Both amps share the conditioned LSTM chain; each case runs on each of them. */
template <typename Amp>
class ConditionedLstmAmpTest : public ::testing::Test
{
};

using Amps = ::testing::Types<ZuroVova, BoutiqueBass>;
TYPED_TEST_SUITE (ConditionedLstmAmpTest, Amps);

struct RateCase
{
    double hostRate;
    int oversampling;
    double modelRate;
    bool resamples;
    int stateSlots; ///< whole-step delay k of the LSTM's recurrent state
};

TYPED_TEST (ConditionedLstmAmpTest, ModelOversamplingAndResamplingFollowTheHostRate)
{
    const RateCase cases[] = {
        { 44100.0, 2, 88200.0, false, 1 },
        { 48000.0, 2, 96000.0, false, 1 },
        { 50000.0, 1, 96000.0, true, 1 },
        { 88200.0, 1, 88200.0, false, 1 },
        { 96000.0, 1, 96000.0, false, 1 },
        { 176400.0, 1, 88200.0, false, 2 },
        { 192000.0, 1, 96000.0, false, 2 },
        { 32000.0, 2, 96000.0, true, 1 },
        { 22050.0, 2, 96000.0, true, 1 },
        { 64000.0, 1, 96000.0, true, 1 },
    };

    // One processor through every rate: each prepare chooses afresh from what the previous one left.
    TypeParam proc;
    for (const auto& c : cases)
    {
        for (const int blockSize : { 512, 0 }) // a block size of 0 must not keep the warm-up from ending
        {
            SCOPED_TRACE (testing::Message() << c.hostRate << " Hz, block " << blockSize);
            proc.prepareProcessing (c.hostRate, blockSize);
            EXPECT_EQ (proc.getOversamplingFactor(), c.oversampling);
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& model = proc.getModel (ch);
                EXPECT_EQ (model.modelSampleRate, c.modelRate);
                EXPECT_EQ (model.needsResampling, c.resamples);
                EXPECT_EQ (ferrox::test::stateHistorySlots (model), c.stateSlots);
            }
        }
    }
}

/** Runs a mono signal through a prepared processor in blocks of blockSize. */
std::vector<float> runMono (BaseProcessor& proc, std::vector<float> x, int blockSize)
{
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        auto* data = x.data() + start;
        juce::AudioBuffer<float> block (&data, 1, (int) std::min<size_t> ((size_t) blockSize, x.size() - start));
        proc.processAudio (block);
    }
    return x;
}

std::vector<float> sine (double sampleRate, int numSamples, float amplitude, float offset = 0.0f)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = offset + amplitude * (float) std::sin (2.0 * M_PI * 110.0 * i / sampleRate);
    return x;
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

TYPED_TEST (ConditionedLstmAmpTest, DcOffsetDoesNotReachTheOutput)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        TypeParam proc;
        proc.prepareProcessing (rate, 512);
        const auto out = runMono (proc, std::vector<float> ((size_t) rate, 0.5f), 512);
        double mean = 0.0;
        const auto tail = out.size() - out.size() / 4;
        for (size_t i = tail; i < out.size(); ++i)
            mean += out[i];
        EXPECT_LT (std::abs (mean / (double) (out.size() - tail)), 1.0e-4);
    }
}

/**
    The gain is the network's second input, not a volume: at 0 the network
    still plays, and a change of the knob changes the sound at every rate.
    At the resampling rates (50 kHz among them) the network runs more
    samples than there are gain values: blocks of the full prepared size
    show, under AddressSanitizer, that the last value is held and the gain
    buffer is never read past; odd shorter blocks, as hosts send them, run at
    50 kHz.
*/
TYPED_TEST (ConditionedLstmAmpTest, GainConditionsTheNetworkAtEveryRate)
{
    constexpr int preparedBlockSize = 512;
    for (const double rate : { 48000.0, 44100.0, 50000.0, 32000.0, 22050.0, 64000.0 })
    {
        std::vector<int> blockSizes { preparedBlockSize };
        if (rate == 50000.0)
            blockSizes.push_back (317);
        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);
            std::vector<std::vector<float>> outputs;
            for (const float gain : { 0.0f, 1.0f })
            {
                TypeParam proc;
                setParameter (proc, "gain", gain);
                proc.prepareProcessing (rate, preparedBlockSize);
                outputs.push_back (runMono (proc, sine (rate, (int) rate / 4, 0.5f), blockSize));
                for (const auto v : outputs.back())
                    ASSERT_TRUE (std::isfinite (v));
            }
            const auto from = outputs[0].size() / 2;
            EXPECT_GT (rms (outputs[0], from), 1.0e-3);
            std::vector<float> difference (outputs[0].size());
            for (size_t i = 0; i < difference.size(); ++i)
                difference[i] = outputs[0][i] - outputs[1][i];
            EXPECT_GT (rms (difference, from), 1.0e-3);
        }
    }
}

/** The graph hands a mono signal one channel: only network 0 runs, network 1 keeps its state. */
TYPED_TEST (ConditionedLstmAmpTest, MonoBlockAdvancesOnlyTheFirstNetwork)
{
    for (const double rate : { 48000.0, 50000.0 })
    {
        SCOPED_TRACE (rate);
        TypeParam proc;
        proc.prepareProcessing (rate, 512);
        const auto settled0 = ferrox::test::lstmOutputs (proc.getModel (0));
        const auto settled1 = ferrox::test::lstmOutputs (proc.getModel (1));

        runMono (proc, sine (rate, 2048, 0.5f), 512);
        EXPECT_NE (ferrox::test::lstmOutputs (proc.getModel (0)), settled0);
        EXPECT_EQ (ferrox::test::lstmOutputs (proc.getModel (1)), settled1);
    }
}
} // namespace
