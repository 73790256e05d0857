/*
 * Feeds constant blocks straight to a resampler, then passes a sine through a ResamplingStage from
 * the host rate to the model rate and back. The ratio is output samples per input sample. Because
 * process returns how many samples it wrote, and that count can vary between blocks, the checks go
 * by the count and not by the buffer's size.
 */
#include <marrow/SRCResampler.h>

#include <thrum/dsp/ResamplingStage.h>

#include "dsp/SineFit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Resampler = ferrox::ResamplingTypes::SRCResampler<2>;
constexpr double modelRate = 44100.0;
constexpr int blockSize = 512;
} // namespace

TEST (SRCResampler, KeepsTheRatioItIsGiven)
{
    Resampler resampler;
    resampler.prepare (48000.0, modelRate / 48000.0);
    // 44100 / 48000 = 0.91875 has no exact binary form, so a few units of float rounding are
    // allowed; 0.5 below is exact and compared as such.
    EXPECT_FLOAT_EQ (resampler.getResampleRatio(), 0.91875f);
    resampler.setResampleRatio (0.5f);
    EXPECT_EQ (resampler.getResampleRatio(), 0.5f);
    EXPECT_EQ (resampler.getInputSampleRate(), 48000.0);
}

TEST (SRCResampler, ProducesTheRatioOfItsInputInSteadyState)
{
    for (const auto hostRate : { 44100.0, 48000.0, 96000.0 })
    {
        Resampler resampler;
        const auto ratio = modelRate / hostRate;
        resampler.prepare (hostRate, ratio);

        // Room for the rounded-up count: at 48000 Hz, 512 x 0.91875 = 470.4, which truncates to
        // 470 and becomes 471.
        std::vector<float> input (blockSize, 0.25f), output ((size_t) (blockSize * ratio) + 1);
        size_t total = 0;
        const int numBlocks = 200;
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto produced = resampler.process (input.data(), output.data(), input.size());
            ASSERT_LE (produced, output.size());
            if (b >= 4)
            {
                EXPECT_NEAR ((double) produced, blockSize * ratio, 1.0) << hostRate << " Hz, block " << b;
            }
            // The start-up blocks count too. The sum catches a drift the per-block tolerance lets
            // through: 470 instead of 470.4 in each of 200 blocks would end 80 samples short.
            total += produced;
        }
        // Over many blocks nothing is lost: the total trails the exact count by the converter's delay only.
        EXPECT_NEAR ((double) total, numBlocks * blockSize * ratio, 64.0) << hostRate;
    }
}

TEST (SRCResampler, ResetClearsTheHistory)
{
    Resampler resampler;
    resampler.prepare (48000.0, 1.0);
    std::vector<float> loud (blockSize, 1.0f), silent (blockSize, 0.0f), output (blockSize + 1);
    for (int b = 0; b < 4; ++b)
        resampler.process (loud.data(), output.data(), loud.size());

    resampler.reset();
    const auto produced = resampler.process (silent.data(), output.data(), silent.size());
    // Only the samples just produced are compared, since the rest of the buffer may still hold the
    // loud output.
    for (size_t i = 0; i < produced; ++i)
        ASSERT_EQ (output[i], 0.0f) << i;
    EXPECT_EQ (resampler.getResampleRatio(), 1.0f);
}

TEST (SRCResampler, RefusedRatioProducesNothing)
{
    Resampler resampler;
    resampler.prepare (48000.0, 1.0);
    resampler.setResampleRatio (1000.0f);
    // Large enough for 16 x 1000 samples, so an accepted ratio would still fit the buffer and fail
    // on the count alone.
    std::vector<float> input (16, 0.5f), output (16001);
    EXPECT_EQ (resampler.process (input.data(), output.data(), input.size()), 0u);

    ferrox::ResamplingTypes::SRCResampler<2> unprepared;
    EXPECT_EQ (unprepared.process (input.data(), output.data(), input.size()), 0u);
}

// The plug-in's use: host rate to 44100 Hz and back, blocks of the host's length.
TEST (SRCResampler, StageRoundTripKeepsBlockLengthsAndTheSignal)
{
    for (const auto hostRate : { 44100.0, 48000.0, 96000.0 })
    {
        ferrox::ResamplingStage<Resampler, 8> stage;
        stage.prepare ({ hostRate, (juce::uint32) blockSize, 2 }, modelRate);

        const auto cyclesPerSample = 440.0 / hostRate;
        const int numBlocks = 100;
        const auto input = ferrox::test::makeSine (numBlocks * blockSize, cyclesPerSample, 0.5);
        std::vector<float> output;

        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            // Refilled for every block because resampleOut overwrites the buffer through
            // hostBlock.
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + b * blockSize, blockSize);

            ferrox::BlockView hostBlock (buffer);
            const auto internal = stage.resampleIn (hostBlock);
            if (b >= 2)
            {
                EXPECT_NEAR ((double) internal.numSamples, blockSize * modelRate / hostRate, 1.0) << hostRate << " Hz, block " << b;
            }
            stage.resampleOut (internal, hostBlock);

            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        // After the converters have filled, one unbroken sine of the input's amplitude comes back.
        const auto start = 10 * blockSize;
        // Skips 5120 of 51200 samples. A sample lost or repeated midway would shift the phase of
        // the rest and raise the residual.
        const auto fit = ferrox::test::fitSine (output.data() + start, (int) output.size() - start, cyclesPerSample);
        EXPECT_NEAR (fit.amplitude, 0.5, 0.01) << hostRate;
        EXPECT_LT (fit.residualRms, 2.0e-3) << hostRate;
    }
}
