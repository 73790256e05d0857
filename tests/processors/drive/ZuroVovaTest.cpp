#include <gtest/gtest.h>

#include <thrum/processors/drive/ZuroVova.h>

#include "NeuralDriveTestSupport.h"

#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::test::setParameter;

TEST (ZuroVova, Identity)
{
    ZuroVova proc;
    EXPECT_EQ (proc.getName(), "Zuro Vova");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF951717u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF17FFFFu);
    EXPECT_EQ (proc.getUIOptions().description, "Emulation of a HEAVY bass distortion signal chain.");
    EXPECT_EQ (proc.getOversamplingFactor(), 0);
    EXPECT_FLOAT_EQ (proc.getVTS().getParameter ("gain")->getDefaultValue(), 0.5f);
}

struct RateCase
{
    double hostRate;
    int oversampling;
    double modelRate;
    bool resamples;
    int stateSlots; ///< whole-step delay k of the LSTM's recurrent state
};

class ZuroVovaRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (ZuroVovaRates, ModelOversamplingAndResamplingFollowTheHostRate)
{
    const auto c = GetParam();
    ZuroVova proc;
    for (const int blockSize : { 512, 0 }) // a block size of 0 must not keep the warm-up from ending
    {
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

INSTANTIATE_TEST_SUITE_P (HostRates,
                          ZuroVovaRates,
                          ::testing::Values (RateCase { 44100.0, 2, 88200.0, false, 1 },
                                             RateCase { 48000.0, 2, 96000.0, false, 1 },
                                             RateCase { 88200.0, 1, 88200.0, false, 1 },
                                             RateCase { 96000.0, 1, 96000.0, false, 1 },
                                             RateCase { 176400.0, 1, 88200.0, false, 2 },
                                             RateCase { 192000.0, 1, 96000.0, false, 2 },
                                             RateCase { 32000.0, 2, 96000.0, true, 1 },
                                             RateCase { 22050.0, 2, 96000.0, true, 1 },
                                             RateCase { 64000.0, 1, 96000.0, true, 1 }));

/** Runs a mono signal through a prepared processor in blocks of blockSize. */
std::vector<float> runMono (ZuroVova& proc, std::vector<float> x, int blockSize)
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

TEST (ZuroVova, DcOffsetDoesNotReachTheOutput)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ZuroVova proc;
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
    still plays, and a change of the knob changes the sound at every rate,
    the resampling ones included, where the network runs more samples than
    there are gain values (the last is held, never read past the buffer).
*/
TEST (ZuroVova, GainConditionsTheNetworkAtEveryRate)
{
    for (const double rate : { 48000.0, 44100.0, 32000.0, 22050.0, 64000.0 })
    {
        SCOPED_TRACE (rate);
        std::vector<std::vector<float>> outputs;
        for (const float gain : { 0.0f, 1.0f })
        {
            ZuroVova proc;
            setParameter (proc, "gain", gain);
            proc.prepareProcessing (rate, 480);
            // Odd block sizes below the prepared one, as a host may send them.
            outputs.push_back (runMono (proc, sine (rate, (int) rate / 4, 0.5f), 317));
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
} // namespace
