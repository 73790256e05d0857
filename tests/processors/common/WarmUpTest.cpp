#include <gtest/gtest.h>

#include <thrum/processors/common/WarmUp.h>

using namespace ferrox::processors;

namespace
{
TEST (WarmUp, RunsWholeFixedPassesUntilTheMinimum)
{
    struct Case { int minSamples, passes; };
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
        const auto pending = spread.runSlice ([&] (int n) { thisCallback += n; });
        EXPECT_LE (thisCallback, SpreadWarmUp::samplesPerCallback);
        total += thisCallback;
        ++callbacks;
        if (! pending)
            break;
    }
    EXPECT_GE (total, 48000);
    EXPECT_EQ (callbacks, (48000 + SpreadWarmUp::samplesPerCallback - 1) / SpreadWarmUp::samplesPerCallback);

    int after = 0;
    EXPECT_FALSE (spread.runSlice ([&] (int n) { after += n; }));
    EXPECT_EQ (after, 0);
}
} // namespace
