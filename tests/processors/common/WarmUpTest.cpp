/*
 * Checks how warm-up work is cut into passes: all at once, spread over callbacks, or on quiet
 * noise. The callables passed in only count or record what they receive. SpreadWarmUp must be
 * started before its slices do any work, and each slice reports whether more remains.
 */
#include <gtest/gtest.h>

#include <thrum/processors/common/WarmUp.h>

using namespace ferrox::processors;

namespace
{
TEST (WarmUp, RunsWholeFixedPassesUntilTheMinimum)
{
    struct Case { int minSamples, passes; };
    // Passes round up: 10000 samples in passes of 512 need 19.5, so 20 run. A minimum of 0 runs
    // none.
    for (const auto& c : { Case { 10000, 20 }, Case { 12000, 24 }, Case { 40000, 79 }, Case { 512, 1 }, Case { 0, 0 } })
    {
        int samples = 0;
        EXPECT_EQ (warmUp (c.minSamples, [&] (int n) { samples += n; }), c.passes) << c.minSamples;
        EXPECT_GE (samples, c.minSamples);
    }
}

TEST (WarmUp, SpreadWarmUpBoundsTheWorkPerCallback)
{
    SpreadWarmUp spread;
    EXPECT_FALSE (spread.isPending());
    spread.start (48000);

    int callbacks = 0, total = 0;
    while (true)
    {
        int thisCallback = 0;
        // The last slice does work and still returns false, so it is counted before the loop ends.
        const auto pending = spread.runSlice ([&] (int n) { thisCallback += n; });
        EXPECT_LE (thisCallback, SpreadWarmUp::samplesPerCallback);
        total += thisCallback;
        ++callbacks;
        if (! pending)
            break;
    }
    EXPECT_GE (total, 48000);
    EXPECT_EQ (callbacks, (48000 + SpreadWarmUp::samplesPerCallback - 1) / SpreadWarmUp::samplesPerCallback);

    // A finished warm-up must not call back again.
    int after = 0;
    EXPECT_FALSE (spread.runSlice ([&] (int n) { after += n; }));
    EXPECT_EQ (after, 0);
}

/** A share in proportion to the callback: one second of settling takes as many callbacks of one host block at every processing rate. */
TEST (WarmUp, SpreadWarmUpForACallbackTakesTheSameCallbacksAtEveryRate)
{
    for (const auto factor : { 1, 2, 4, 8, 16 })
    {
        SpreadWarmUp spread;
        spread.start (48000 * factor);
        // The factor cancels out: 48000 / 512 = 93.75 callback lengths at every rate, hence one
        // expected count.
        const auto callbackSamples = 512 * factor;
        int callbacks = 0;
        for (auto pending = true; pending; ++callbacks)
        {
            int thisCallback = 0;
            pending = spread.runSliceFor (callbackSamples, [&] (int n) { thisCallback += n; });
            EXPECT_LE (thisCallback, SpreadWarmUp::callbackLengthsPerCallback * callbackSamples);
        }
        EXPECT_EQ (callbacks, 24) << factor << "x";
    }

    // A callback shorter than one pass still runs one, so the warm-up ends.
    SpreadWarmUp spread;
    spread.start (1024);
    int passes = 0;
    while (spread.runSliceFor (16, [&] (int) { ++passes; }))
        ;
    // Two passes of 512 make up the 1024 samples, one per 16-sample callback.
    EXPECT_EQ (passes, 2);
}
TEST (WarmUp, NoiseWarmUpRunsBlockSizedPassesAndEndsForABlockSizeOfZero)
{
    struct Case { int blockSize, passes, passLength; };
    // Block size 480 needs 5000 / 480 = 10.4, so 11 passes. Size 0 falls back to warmUpBlockSize,
    // as it could never reach the minimum.
    for (const auto& c : { Case { 512, 10, 512 }, Case { 480, 11, 480 }, Case { 6000, 1, 6000 }, Case { 0, 10, warmUpBlockSize }, Case { 1, 5000, 1 } })
    {
        juce::AudioBuffer<float> scratch;
        auto random = makeWarmUpNoise (1);
        int length = -1;
        float peak = 0.0f;
        EXPECT_EQ (warmUpOnNoise (scratch, c.blockSize, 5000, random, [&] (juce::AudioBuffer<float>& pass) {
                       length = pass.getNumSamples();
                       EXPECT_EQ (pass.getNumChannels(), 2);
                       // Kept across passes, so one-sample blocks are also judged on all 5000
                       // samples.
                       peak = std::max (peak, pass.getMagnitude (0, length));
                   }),
                   c.passes)
            << c.blockSize;
        EXPECT_EQ (length, c.passLength) << c.blockSize;
        EXPECT_LE (peak, 5.0e-5f) << c.blockSize;
        EXPECT_GT (peak, 4.0e-5f) << c.blockSize;
    }
}

TEST (WarmUp, NoiseWarmUpReusesItsScratchAndRepeatsForAFixedSeed)
{
    juce::AudioBuffer<float> scratch;
    std::vector<float> first, second;
    // The second round reuses a scratch full of old noise, so equality also shows that none of it
    // leaks in.
    for (auto* out : { &first, &second })
    {
        auto random = makeWarmUpNoise (42);
        warmUpOnNoise (scratch, 512, 512, random, [&] (juce::AudioBuffer<float>& pass) { out->assign (pass.getReadPointer (1), pass.getReadPointer (1) + 512); });
    }
    EXPECT_EQ (first, second);

    const auto* storage = scratch.getReadPointer (0);
    auto random = makeWarmUpNoise (std::nullopt);
    // Smaller blocks must fit the existing storage, so the pointer taken before stays valid.
    warmUpOnNoise (scratch, 256, 512, random, [] (juce::AudioBuffer<float>&) {});
    EXPECT_EQ (scratch.getReadPointer (0), storage) << "a smaller prepare keeps the scratch it has";
}
} // namespace
