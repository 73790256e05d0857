#include "SineFit.h"

#include <thrum/dsp/LanczosResampler.h>

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace
{
using Resampler = ferrox::ResamplingTypes::LanczosResampler<8192, 8>;
using ferrox::test::fitSine;
using ferrox::test::makeSine;

/** Feeds input in blocks and collects the output stream and each pass's count. */
struct ResamplerRun
{
    std::vector<float> output;
    std::vector<size_t> counts;
};

ResamplerRun runInBlocks (Resampler& resampler, const std::vector<float>& input, size_t blockSize, double ratio)
{
    ResamplerRun run;
    std::vector<float> block ((size_t) ((double) blockSize * ratio) + 2);
    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        const auto produced = resampler.process (input.data() + start, block.data(), blockSize);
        run.counts.push_back (produced);
        run.output.insert (run.output.end(), block.begin(), block.begin() + (std::ptrdiff_t) produced);
    }
    return run;
}

std::vector<float> makeNoise (size_t numSamples)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (numSamples);
    for (auto& v : x)
        v = dist (rng);
    return x;
}
} // namespace

TEST (LanczosResampler, UnityRatioWithholdsNineSamplesThenDelaysByOneWholeSample)
{
    Resampler resampler;
    resampler.prepare (48000.0, 1.0);

    const auto input = makeNoise (64 * 20);
    const auto run = runInBlocks (resampler, input, 64, 1.0);

    EXPECT_EQ (run.counts.front(), 55u);
    for (size_t i = 1; i < run.counts.size(); ++i)
        EXPECT_EQ (run.counts[i], 64u) << "pass " << i;

    // Every output is an input sample one step back: a whole-sample delay,
    // the same for every pass (the first output reads the silence before).
    EXPECT_NEAR (run.output[0], 0.0f, 1.0e-6f);
    for (size_t n = 1; n < run.output.size(); ++n)
        ASSERT_NEAR (run.output[n], input[n - 1], 1.0e-6f) << "output " << n;
}

TEST (LanczosResampler, OutputCountsFollowTheRatio)
{
    for (const auto ratio : { 0.5, 44100.0 / 48000.0, 48000.0 / 44100.0, 2.0, 3.0 })
    {
        SCOPED_TRACE (ratio);
        Resampler resampler;
        resampler.prepare (44100.0, ratio);

        const size_t blockSize = 100, numBlocks = 200;
        const auto run = runInBlocks (resampler, std::vector<float> (blockSize * numBlocks), blockSize, ratio);

        size_t total = 0;
        for (const auto count : run.counts)
        {
            EXPECT_LE (count, (size_t) ((double) blockSize * ratio) + 1);
            total += count;
        }

        // Only the withheld look-ahead (9 input samples) is missing at the end.
        const auto expected = (double) (blockSize * numBlocks) * ratio;
        EXPECT_NEAR ((double) total, expected - 9.0 * ratio, 1.0 + ratio);
    }
}

TEST (LanczosResampler, LongBlocksAreProcessedInPassesOfHalfTheRing)
{
    const auto input = makeNoise (10000);
    const auto ratio = 48000.0 / 44100.0;

    Resampler whole, passes;
    whole.prepare (44100.0, ratio);
    passes.prepare (44100.0, ratio);

    std::vector<float> wholeOut (12000), passesOut (12000);
    const auto wholeCount = whole.process (input.data(), wholeOut.data(), input.size());

    size_t passesCount = 0, done = 0;
    for (const size_t chunk : { 4096u, 4096u, 1808u })
    {
        passesCount += passes.process (input.data() + done, passesOut.data() + passesCount, chunk);
        done += chunk;
    }

    ASSERT_EQ (wholeCount, passesCount);
    for (size_t n = 0; n < wholeCount; ++n)
        ASSERT_EQ (wholeOut[n], passesOut[n]) << "output " << n;
}

// A sine resampled at any ratio must come out as a clean sine at the
// converted frequency. Read positions that fall exactly on an input sample
// (every other one at ratio 2, every one at ratio 0.5) must sit on the same
// time line as the fractional ones.
TEST (LanczosResampler, SinesComeOutCleanAtEveryRatio)
{
    for (const auto ratio : { 2.0, 0.5, 48000.0 / 44100.0, 44100.0 / 48000.0, 1.5 })
    {
        SCOPED_TRACE (ratio);
        Resampler resampler;
        resampler.prepare (44100.0, ratio);

        const auto cycles = 1000.0 / 44100.0;
        const auto run = runInBlocks (resampler, makeSine (64 * 200, cycles, 0.5), 64, ratio);

        const int skip = 64;
        const auto fit = fitSine (run.output.data() + skip, (int) run.output.size() - skip, cycles / ratio);
        EXPECT_NEAR (fit.amplitude, 0.5, 0.005);
        EXPECT_LT (fit.residualRms, 1.0e-3);
    }
}

TEST (LanczosResampler, RatioChangeTakesEffectWithoutClearingHistory)
{
    Resampler resampler;
    resampler.prepare (48000.0, 1.0);

    const std::vector<float> ones (64, 1.0f);
    std::vector<float> out (200);
    for (int i = 0; i < 4; ++i)
        resampler.process (ones.data(), out.data(), ones.size());

    resampler.setResampleRatio (2.0f);
    EXPECT_EQ (resampler.getResampleRatio(), 2.0f);

    const auto produced = resampler.process (ones.data(), out.data(), ones.size());
    EXPECT_NEAR ((double) produced, 128.0, 1.0);

    // The ring still holds the earlier ones, so the output carries straight on.
    for (size_t n = 0; n < produced; ++n)
        ASSERT_NEAR (out[n], 1.0f, 0.01f) << "output " << n;
}

TEST (LanczosResampler, ResetReturnsToSilenceAndRestartsTheLookAhead)
{
    Resampler resampler;
    resampler.prepare (48000.0, 1.0);

    const std::vector<float> ones (64, 1.0f), zeros (64, 0.0f);
    std::vector<float> out (80);
    for (int i = 0; i < 3; ++i)
        resampler.process (ones.data(), out.data(), ones.size());

    resampler.reset();
    EXPECT_EQ (resampler.process (zeros.data(), out.data(), zeros.size()), 55u);
    for (size_t n = 0; n < 55; ++n)
        ASSERT_EQ (out[n], 0.0f) << "output " << n;
}

TEST (LanczosResampler, ResamplersFirstBuiltOnTwoThreadsAtOnceShareCompleteTables)
{
    // Run on its own (as ctest does), this is the process's first construction.
    const auto input = makeNoise (64 * 8);
    ResamplerRun runs[2];

    const auto work = [&input] (ResamplerRun& run)
    {
        Resampler resampler;
        resampler.prepare (48000.0, 1.0);
        run = runInBlocks (resampler, input, 64, 1.0);
    };
    std::thread first (work, std::ref (runs[0])), second (work, std::ref (runs[1]));
    first.join();
    second.join();

    ASSERT_EQ (runs[0].output.size(), runs[1].output.size());
    for (size_t n = 1; n < runs[0].output.size(); ++n)
    {
        ASSERT_NEAR (runs[0].output[n], input[n - 1], 1.0e-6f) << "output " << n;
        ASSERT_EQ (runs[0].output[n], runs[1].output[n]) << "output " << n;
    }
}
