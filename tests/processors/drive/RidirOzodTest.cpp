/*
 * Checks the Ridir Ozod drive in two ways: sample by sample against a chain assembled here from a
 * gain, the LSTM, a trim and a DC blocker, and through the per-channel networks the processor
 * exposes. referenceChain and the processor take the same tone in the same 512-sample blocks after
 * a silent warm-up, so their states line up and the outputs compare directly. The rate cases look
 * at how prepareProcessing sets up the networks, the mono case at which of them a block advances.
 */
#include <gtest/gtest.h>

#include <thrum/processors/common/WarmUp.h>
#include <thrum/processors/drive/RidirOzod.h>

#include "NeuralDriveTestSupport.h"

#include <BinaryData.h>

#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::test::setParameter;

TEST (RidirOzod, IdentityAndGainRange)
{
    RidirOzod proc;
    EXPECT_EQ (proc.getName(), "Ridir Ozod");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF951717u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF17FFFFu);
    EXPECT_EQ (proc.getUIOptions().description, "Emulation of a HEAVY distortion signal chain.");

    auto* gain = proc.getVTS().getParameter ("gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getName (32), "Gain");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (0.0f), -48.0f);
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (1.0f), 6.0f);
    // A linear range would give (-48 + 6) / 2 = -21 dB at mid travel, so -12 shows a skewed range
    // whose centre is also the default checked next.
    EXPECT_NEAR (gain->convertFrom0to1 (0.5f), -12.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getDefaultValue()), -12.0f);
}

struct RateCase
{
    double hostRate;
    bool resamples;
    int stateSlots; ///< whole-step delay k of the LSTM's recurrent state
};

class RidirOzodRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (RidirOzodRates, InternalRateFollowsTheModelRate)
{
    const auto c = GetParam();
    RidirOzod proc;
    for (const int blockSize : { 512, 0 }) // a block size of 0 must not keep the warm-up from ending
    {
        proc.prepareProcessing (c.hostRate, blockSize);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& rnn = proc.getNetwork (ch);
            EXPECT_EQ (rnn.modelSampleRate, 96000.0);
            EXPECT_EQ (rnn.needsResampling, c.resamples);
            EXPECT_EQ (ferrox::test::stateHistorySlots (rnn), c.stateSlots);
        }
    }
}

// 192000 is twice the model's 96000, so the network runs at the host rate and its recurrent state
// reaches back 2 samples, one step of model time. The rates below 96000 are resampled and keep a
// delay of 1.
INSTANTIATE_TEST_SUITE_P (HostRates,
                          RidirOzodRates,
                          ::testing::Values (RateCase { 96000.0, false, 1 },
                                             RateCase { 44100.0, true, 1 },
                                             RateCase { 48000.0, true, 1 },
                                             RateCase { 192000.0, false, 2 },
                                             RateCase { 22050.0, true, 1 }));

/**
    The processor's chain rebuilt here from its parts, with the output trim
    written from its law 10^((-48 - g) / 200): input gain (same ramp), the
    network with the embedded weights, the trim, a DC blocker, all warmed up
    on the same silent passes, for the processor's settling time.
*/
std::vector<float> referenceChain (float gainDB, const std::vector<float>& input, double sampleRate)
{
    constexpr int blockSize = 512;
    juce::dsp::Gain<float> inputGain;
    inputGain.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
    // The ramp length goes in before the gain: setting it snaps the smoother to its target, so in
    // the other order the fade-in from zero would be lost.
    inputGain.setRampDurationSeconds (0.1);
    inputGain.setGainDecibels (gainDB);

    ferrox::neural::ResampledLstm1x28 rnn;
    rnn.loadModel (BinaryData::ridir_ozod_model_json, (size_t) BinaryData::ridir_ozod_model_jsonSize, 96000.0);
    rnn.prepare (sampleRate, blockSize);

    DCBlocker dcBlocker;
    dcBlocker.prepare (sampleRate, blockSize);
    // Dividing by 200 instead of 20 makes the trim a tenth of the gain's rise in dB: 0 dB at -48,
    // -3.6 dB at -12 and -5.4 dB (a factor of 0.537) at 6.
    const auto trim = std::pow (10.0f, (-48.0f - gainDB) / 200.0f);

    auto run = [&] (float* x, int n) {
        // A view on the caller's samples, not a copy: &x serves as the one-entry channel list, and
        // each stage below works in place.
        juce::AudioBuffer<float> block (&x, 1, n);
        juce::dsp::AudioBlock<float> audioBlock (block);
        inputGain.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
        rnn.process (x, n);
        for (int i = 0; i < n; ++i)
            x[i] *= trim;
        dcBlocker.processAudio (block);
    };

    std::vector<float> silence (blockSize);
    // Whole blocks run until the settling time is covered, so the count rounds up. The count
    // matters to the gain as well, whose ramp advances during the silence.
    for (int done = 0; done < ferrox::processors::samplesForSettling (RidirOzod::warmUpSeconds(), sampleRate); done += blockSize)
    {
        // run leaves its output in the buffer, so without this the next pass would be fed that
        // output instead of silence.
        std::fill (silence.begin(), silence.end(), 0.0f);
        run (silence.data(), blockSize);
    }

    auto output = input;
    for (size_t start = 0; start < output.size(); start += blockSize)
        run (output.data() + start, (int) std::min<size_t> (blockSize, output.size() - start));
    return output;
}

TEST (RidirOzod, OutputTrimFallsAsTheGainRises)
{
    constexpr double sampleRate = 96000.0;
    std::vector<float> input (24000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / sampleRate);

    for (const float gainDB : { -48.0f, -30.0f, -12.0f, 0.0f, 6.0f })
    {
        SCOPED_TRACE (gainDB);
        RidirOzod proc;
        setParameter (proc, "gain", gainDB);
        proc.prepareProcessing (sampleRate, 512);

        juce::AudioBuffer<float> buffer (1, (int) input.size());
        buffer.copyFrom (0, 0, input.data(), (int) input.size());
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 1, start, juce::jmin (512, buffer.getNumSamples() - start));
            proc.processAudio (block);
        }

        const auto expected = referenceChain (gainDB, input, sampleRate);
        float peak = 0.0f;
        for (size_t i = 0; i < input.size(); ++i)
        {
            peak = std::max (peak, std::abs (expected[i]));
            ASSERT_NEAR (buffer.getSample (0, (int) i), expected[i], 1.0e-5f) << "sample " << i;
        }
        // The bound also lies above the 1e-5 tolerance, so a processor that put out nothing could
        // not pass the comparison.
        EXPECT_GT (peak, 5.0e-5f); // not silent, even at the lowest gain
    }
}

TEST (RidirOzod, MonoBlockRunsOnlyTheFirstNetwork)
{
    RidirOzod proc;
    proc.prepareProcessing (48000.0, 512);
    // Read after the prepare, so that the warm-up's own changes to the state do not count.
    const auto secondBefore = ferrox::test::lstmOutputs (proc.getNetwork (1));
    const auto firstBefore = ferrox::test::lstmOutputs (proc.getNetwork (0));

    auto block = ferrox::test::sineBlock (1, 512, 0.5f);
    proc.processAudio (block);

    EXPECT_EQ (ferrox::test::lstmOutputs (proc.getNetwork (1)), secondBefore);
    EXPECT_NE (ferrox::test::lstmOutputs (proc.getNetwork (0)), firstBefore);
}
} // namespace
