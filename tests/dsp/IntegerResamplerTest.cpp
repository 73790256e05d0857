/*
 * Tests integer-factor up- and down-sampling, each built around an elliptic low-pass at the higher
 * rate. The helpers upsample and downsample feed a mono signal through a freshly prepared
 * resampler in blocks, and levelDB fits a sine to the result to measure tones, images and aliases.
 * Other tests compare the output sample by sample with an EllipticLowpass run by hand, or one call
 * per channel with a joint call. The up-sampler is prepared with the low rate and the down-sampler
 * with the high one, and both carry filter state from block to block until the next prepare.
 */
#include "SineFit.h"

#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace
{
using ferrox::test::fitSine;
using ferrox::test::makeSine;
using ferrox::test::toDecibels;

juce::dsp::ProcessSpec makeProcessSpec (double sampleRate, int blockSize, int numChannels = 1)
{
    return { sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };
}

/** Up-samples a mono signal in blocks and returns the high-rate stream. */
template <int Order>
std::vector<float> upsample (const std::vector<float>& input, double sampleRate, int factor, int blockSize = 256)
{
    ferrox::IntegerUpsampler<Order> upsampler;
    upsampler.prepare (makeProcessSpec (sampleRate, blockSize), factor);

    std::vector<float> output;
    auto block = input;
    // Only whole blocks are processed; a shorter rest of the input is dropped. An input of 8192
    // samples makes exactly 32 blocks of 256.
    for (size_t start = 0; start + (size_t) blockSize <= block.size(); start += (size_t) blockSize)
    {
        float* channel = block.data() + start;
        const auto out = upsampler.process (ferrox::BlockView { &channel, 1, blockSize });
        EXPECT_EQ (out.numSamples, factor * blockSize);
        // The samples are copied out before the next process call, since the returned view is not
        // kept beyond its block.
        output.insert (output.end(), out.getReadPointer (0), out.getReadPointer (0) + out.numSamples);
    }
    return output;
}

/** Down-samples a mono high-rate signal in blocks. */
template <int Order>
std::vector<float> downsample (const std::vector<float>& input, double highRate, int factor, int blockSize = 512)
{
    ferrox::IntegerDownsampler<Order> downsampler;
    downsampler.prepare (makeProcessSpec (highRate, blockSize), factor);

    std::vector<float> output (input.size() / (size_t) factor);
    // blockSize has to be a multiple of factor, or the output offsets would not line up with the
    // samples written. With factor 2, the block at 512 writes from output 256. Output that belongs
    // to an incomplete last block stays zero.
    for (size_t start = 0; start + (size_t) blockSize <= input.size(); start += (size_t) blockSize)
        downsampler.process (input.data() + start, output.data() + start / (size_t) factor, 0, blockSize);
    return output;
}

/** Level in dB of the component at hz in a signal, relative to full scale. */
double levelDB (const std::vector<float>& x, double hz, double sampleRate, int skip = 4096)
{
    return toDecibels (fitSine (x.data() + skip, (int) x.size() - skip, hz / sampleRate).amplitude);
}
} // namespace

TEST (IntegerResamplers, FactorOneCopies)
{
    const auto input = makeSine (64, 0.01);

    ferrox::IntegerUpsampler<4> up;
    up.prepare (makeProcessSpec (48000.0, 64), 1);
    auto block = input;
    float* channel = block.data();
    const auto out = up.process (ferrox::BlockView { &channel, 1, 64 });
    ASSERT_EQ (out.numSamples, 64);
    // Even at factor 1 the result has to lie in a buffer other than the caller's.
    EXPECT_NE (out.getReadPointer (0), channel);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ (out.getReadPointer (0)[n], input[(size_t) n]);

    ferrox::IntegerDownsampler<4> down;
    down.prepare (makeProcessSpec (48000.0, 64), 1);
    std::vector<float> copied (64);
    down.process (input.data(), copied.data(), 0, 64);
    EXPECT_EQ (copied, input);
}

TEST (IntegerResamplers, UpsampledStepSettlesAtTheDcGain)
{
    // What is left of the zero-stuffing is a 60 dB down tone at the high
    // rate's Nyquist frequency, so adjacent samples sit 0.001 either side.
    const auto output = upsample<4> (std::vector<float> (2048, 1.0f), 48000.0, 2);
    // Stuffing ones with zeros and doubling gives 2, 0, 2, 0, which is 1 plus an alternating 1.
    // The filter passes the constant at -0.1 dB, or 0.98855, and leaves 0.001 of the alternating
    // part. Averaging a pair cancels that part, so the mean gets the tighter tolerance.
    for (size_t n = output.size() - 256; n < output.size(); n += 2)
    {
        ASSERT_NEAR (0.5f * (output[n] + output[n + 1]), 0.98855f, 1.0e-4f) << "sample " << n;
        ASSERT_NEAR (output[n], 0.98855f, 1.2e-3f) << "sample " << n;
    }
}

template <int Order>
void checkUpsampler (double sampleRate, int factor)
{
    SCOPED_TRACE (testing::Message() << "order " << Order << ", " << factor << "x from " << sampleRate << " Hz");
    const auto highRate = sampleRate * factor;

    // A passband tone keeps its level.
    const auto passband = upsample<Order> (makeSine (8192, 1000.0 / sampleRate), sampleRate, factor);
    const auto gain = levelDB (passband, 1000.0, highRate);
    EXPECT_LE (gain, 0.01);
    EXPECT_GE (gain, -0.11);

    // Every image of a 5 kHz tone (m fs +- 5 kHz) is at least 60 dB down.
    const auto tone = upsample<Order> (makeSine (8192, 5000.0 / sampleRate), sampleRate, factor);
    // The range is -0.11 to 0.01 dB, the filter's ripple with 0.01 dB to spare on either side.
    EXPECT_NEAR (levelDB (tone, 5000.0, highRate), -0.05, 0.06);
    for (int m = 1; m < factor + 1; ++m)
    {
        for (const auto image : { m * sampleRate - 5000.0, m * sampleRate + 5000.0 })
        {
            // Images above the high rate's Nyquist frequency cannot be told apart from those
            // below, so they are skipped. Doubling 48 kHz leaves only 43 kHz to check; a factor of
            // four leaves 43, 53 and 91 kHz.
            if (image < highRate * 0.5)
            {
                EXPECT_LE (levelDB (tone, image, highRate), -59.9) << "image at " << image << " Hz";
            }
        }
    }
}

TEST (IntegerResamplers, UpsamplerKeepsThePassbandAndRejectsImages)
{
    checkUpsampler<4> (48000.0, 2);
    checkUpsampler<8> (48000.0, 2);
    checkUpsampler<8> (44100.0, 3);
    checkUpsampler<8> (48000.0, 4);
}

TEST (IntegerResamplers, DownsamplerKeepsThePassbandAndRejectsAliases)
{
    const double highRate = 96000.0;

    const auto passband = downsample<4> (makeSine (16384, 1000.0 / highRate), highRate, 2);
    EXPECT_NEAR (levelDB (passband, 1000.0, 48000.0, 2048), -0.05, 0.06);

    // 40 kHz would fold down to 8 kHz.
    const auto alias = downsample<4> (makeSine (16384, 40000.0 / highRate), highRate, 2);
    EXPECT_LE (levelDB (alias, 8000.0, 48000.0, 2048), -59.9);

    // 30 kHz folds to 48 - 30 = 18 kHz. This tone suits order 8 only, whose stopband starts near
    // 26.4 kHz; that of order 4 starts near 38.8 kHz.
    const auto alias8 = downsample<8> (makeSine (16384, 30000.0 / highRate), highRate, 2);
    EXPECT_LE (levelDB (alias8, 18000.0, 48000.0, 2048), -59.9);
}

TEST (IntegerResamplers, UpThenDownKeepsAPassbandSineWithinTwoTenthsOfADecibel)
{
    const auto input = makeSine (8192, 1000.0 / 48000.0);
    // Each of the two stages may lose up to 0.1 dB in its ripple, which is where the 0.2 dB limit
    // below comes from.
    const auto round4 = downsample<4> (upsample<4> (input, 48000.0, 2), 96000.0, 2);
    const auto round8 = downsample<8> (upsample<8> (input, 48000.0, 2), 96000.0, 2);

    for (const auto* roundTrip : { &round4, &round8 })
    {
        const auto fit = fitSine (roundTrip->data() + 1024, (int) roundTrip->size() - 1024, 1000.0 / 48000.0);
        EXPECT_LE (std::abs (toDecibels (fit.amplitude)), 0.2);
        // The residual covers what the amplitude does not show, such as remaining images, aliases
        // or breaks at block borders.
        EXPECT_LT (fit.residualRms, 1.0e-3);
    }
}

TEST (IntegerResamplers, LongDownsamplerBlocksGiveTheSameStreamAsShortOnes)
{
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> input (8192 + 64);
    for (auto& v : input)
        v = dist (rng);

    // The reference: the same filter run sample by sample over the whole stream.
    ferrox::EllipticLowpass<4> reference;
    // This is 23880 Hz, and it has to equal the cutoff the down-sampler picks for itself, because
    // the comparison below is exact.
    reference.setCutoff (48000.0f * 0.5f * 0.995f, 96000.0f);
    std::vector<float> filtered (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        filtered[n] = reference.processSample (input[n], 0);

    // Block lengths below and above the stack-buffer limit, including ones
    // that end in the middle of a pair: those inputs still reach the state.
    for (const auto& blocks : { std::vector<int> { 8192, 64 }, std::vector<int> { 4096, 4096, 64 },
                                std::vector<int> { 8193, 63 }, std::vector<int> { 4095, 4097, 64 } })
    {
        ferrox::IntegerDownsampler<4> downsampler;
        downsampler.prepare (makeProcessSpec (96000.0, 8192), 2);

        size_t start = 0;
        for (const auto count : blocks)
        {
            // The division rounds down: a block of 8193 gives 4096 outputs, and its last input
            // only updates the filter state.
            std::vector<float> out ((size_t) count / 2);
            downsampler.process (input.data() + start, out.data(), 0, count);
            // Each output is the last filtered sample of its pair, and pairs are counted anew from
            // the start of each block. After a block of 8193 the next output is therefore
            // filtered[8194].
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ (out[i], filtered[start + 2 * i + 1]) << "block at " << start << ", output " << i;
            start += (size_t) count;
        }
    }
}

/**
    Several channels lowered at once give each channel exactly what it gets
    alone, whatever the block length (stretches of the shared stack buffer,
    lengths that end inside a group) and the channels' order.
*/
TEST (IntegerResamplers, ChannelsLoweredTogetherGetTheirOwnSamples)
{
    constexpr int numChannels = 6, factor = 3;
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    // With factor 3, 7 samples give two outputs and leave one over, 4097 leave two over, and the
    // last block of 1 gives none.
    const std::vector<int> blocks { 1536, 7, 4097, 3000, 1 };
    std::vector<std::vector<float>> input ((size_t) numChannels, std::vector<float> (10000));
    for (auto& channel : input)
        for (auto& v : channel)
            v = dist (rng);

    const auto spec = makeProcessSpec (144000.0, 4097);
    ferrox::IntegerDownsampler<8> alone, together;
    juce::dsp::ProcessSpec multi = spec;
    multi.numChannels = numChannels;
    alone.prepare (multi, factor);
    together.prepare (multi, factor);

    // The channels in a shuffled order, so lane i is not state i.
    const std::array<int, numChannels> states { 4, 1, 5, 0, 3, 2 };
    size_t start = 0;
    for (const auto count : blocks)
    {
        std::vector<std::vector<float>> expected ((size_t) numChannels), got ((size_t) numChannels);
        std::array<const float*, numChannels> in {};
        std::array<float*, numChannels> out {};
        for (size_t i = 0; i < (size_t) numChannels; ++i)
        {
            expected[i].resize ((size_t) count / factor);
            got[i].resize ((size_t) count / factor);
            alone.process (input[i].data() + start, expected[i].data(), states[i], count);
            in[i] = input[i].data() + start;
            out[i] = got[i].data();
        }
        together.process (in.data(), out.data(), states.data(), numChannels, count);
        for (size_t i = 0; i < (size_t) numChannels; ++i)
            ASSERT_EQ (got[i], expected[i]) << "block at " << start << ", channel " << i;
        start += (size_t) count;
    }
}

/** The up-sampler filters its channels side by side: each gets what its own zero-stuffed stream gives through the filter alone. */
TEST (IntegerResamplers, UpsampledChannelsGetTheirOwnSamples)
{
    constexpr int numChannels = 5, factor = 4, numSamples = 700;
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<std::vector<float>> input ((size_t) numChannels, std::vector<float> (numSamples));
    std::array<float*, numChannels> pointers {};
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        for (auto& v : input[ch])
            v = dist (rng);
        pointers[ch] = input[ch].data();
    }

    ferrox::IntegerUpsampler<8> upsampler;
    upsampler.prepare (makeProcessSpec (48000.0, numSamples, numChannels), factor);
    const auto out = upsampler.process (ferrox::BlockView { pointers.data(), numChannels, numSamples });

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // A new filter for each channel starts from a cleared state, as the channels of the
        // up-sampler do after prepare.
        ferrox::EllipticLowpass<8> alone;
        alone.setCutoff (0.5f * 48000.0f * 0.995f, 48000.0f * factor);
        for (int n = 0; n < factor * numSamples; ++n)
        {
            // Inputs 0, 1 and 2 land on samples 0, 4 and 8, with zeros between them.
            const auto x = n % factor == 0 ? input[(size_t) ch][(size_t) (n / factor)] : 0.0f;
            // Zero-stuffing by 4 leaves a quarter of the signal's level in the passband;
            // multiplying by the factor restores it.
            ASSERT_EQ (out.getReadPointer (ch)[n], alone.processSample (x, 0) * (float) factor) << "channel " << ch << ", sample " << n;
        }
    }
}

TEST (IntegerResamplers, RePrepareClearsTheFilterState)
{
    ferrox::IntegerUpsampler<8> up;
    up.prepare (makeProcessSpec (48000.0, 64, 2), 2);

    std::vector<float> loud (64, 1.0f), silent (64, 0.0f);
    float* channels[] = { loud.data(), loud.data() };
    up.process (ferrox::BlockView { channels, 2, 64 });

    // The block of ones leaves the filters ringing. If prepare kept that state, its tail would
    // appear in the silent block, which has to be exactly zero from the first sample on.
    up.prepare (makeProcessSpec (44100.0, 64, 2), 2);
    float* quiet[] = { silent.data(), silent.data() };
    const auto out = up.process (ferrox::BlockView { quiet, 2, 64 });
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < out.numSamples; ++n)
            ASSERT_EQ (out.getReadPointer (ch)[n], 0.0f);
}
