#pragma once

#include <thrum/processors/drive/DiodeCircuitPair.h>

#include <support/ProcessorBench.h>
#include <dsp/SineFit.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ferrox::test
{
/**
    Each circuit of a stereo pair run side by side (processPairSideBySide) against a copy run
    alone gives the same samples bit for bit, at rest and through a ramp of the controls.
    setUp (circuit, channel) prepares a circuit with its channel's controls; change (circuit)
    sets new controls before the fourth block.
*/
template <typename Circuit, typename SetUp, typename Change>
void expectPairSideBySideMatchesAlone (SetUp&& setUp, Change&& change)
{
    std::array<Circuit, 2> together, alone;
    for (auto* circuits : { &together, &alone })
        for (size_t ch = 0; ch < 2; ++ch)
            setUp ((*circuits)[ch], ch);

    auto left = sineBlock (1, 512, 0.6f), right = sineBlock (1, 512, 0.6f);
    right.applyGain (-3.0f);
    for (int block = 0; block < 8; ++block)
    {
        if (block == 3)
            for (auto* circuits : { &together, &alone })
                for (auto& circuit : *circuits)
                    change (circuit);

        auto l = left, r = right;
        ferrox::drive::processPairSideBySide (together[0], together[1], l.getWritePointer (0), r.getWritePointer (0), 512);
        auto lAlone = left, rAlone = right;
        alone[0].processBlock (lAlone.getWritePointer (0), 512);
        alone[1].processBlock (rAlone.getWritePointer (0), 512);

        for (int n = 0; n < 512; ++n)
        {
            ASSERT_EQ (l.getSample (0, n), lAlone.getSample (0, n)) << "block " << block << ", sample " << n;
            ASSERT_EQ (r.getSample (0, n), rAlone.getSample (0, n)) << "block " << block << ", sample " << n;
        }
    }
}

/**
    At rest a block runs through the circuit's linear map and solves its diode pair from a
    table instead of walking the tree with two omega evaluations every sample: the same
    circuit, so the output follows the tree walk to a few parts in a million, at a moderate
    level and clipping hard, through a control ramp (change, before block 10) and an edited
    component (edit, before block 20), and the states carry across blocks.
*/
template <typename Circuit, typename SetUp, typename Change, typename Edit>
void expectBlocksAtRestFollowTheTreeWalk (SetUp&& setUp, Change&& change, Edit&& edit, float moderateLevel, float hardLevel)
{
    Circuit blocks, walked;
    setUp (blocks);
    setUp (walked);

    struct Deviation
    {
        float worst = 0.0f, peak = 0.0f;
    };
    std::array<Deviation, 2> deviation; // moderate, clipping hard
    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
        {
            change (blocks);
            change (walked);
        }
        if (block == 20)
        {
            edit (blocks);
            edit (walked);
        }

        const auto hard = block >= 30;
        auto input = sineBlock (1, 333, hard ? hardLevel : moderateLevel);
        input.applyGain ((float) (1 + block % 3)); // a new level per block, so a stale state would show
        auto expected = input;
        if (walked.isSmoothing())
        {
            walked.processBlock (expected.getWritePointer (0), 333); // a ramp walks the tree in both
        }
        else
        {
            walked.applyControlTargets();
            for (int n = 0; n < 333; ++n)
                expected.setSample (0, n, walked.process (expected.getSample (0, n)));
        }
        blocks.processBlock (input.getWritePointer (0), 333);

        auto& d = deviation[hard ? 1 : 0];
        for (int n = 0; n < 333; ++n)
        {
            d.worst = std::max (d.worst, std::abs (input.getSample (0, n) - expected.getSample (0, n)));
            d.peak = std::max (d.peak, std::abs (expected.getSample (0, n)));
        }
    }
    EXPECT_GT (deviation[0].peak, 0.1f);
    EXPECT_GT (deviation[1].peak, 2.0f * deviation[0].peak);
    for (const auto& d : deviation)
        EXPECT_LT (d.worst, 1.0e-5f * d.peak) << "peak " << d.peak;
}
/**
    The largest difference between a circuit's blocks (runBlock, by default its processBlock),
    whose diode pair is solved from its table, and a copy walked sample by sample with the exact solve, relative to the output's
    swing or its peak, whichever is larger: offset plus sines of the level at three
    loudnesses, block after block. The table's segments across the omega approximation's
    changes of formula deviate most, about 1e-5 of the swing.
*/
template <typename Circuit, typename Prepare, typename Exact, typename Block>
double tableDeviation (Prepare&& prepare, Exact&& exact, Block&& runBlock, float offset, float level)
{
    constexpr double fs = 48000.0;
    Circuit blocks, walked;
    prepare (blocks);
    prepare (walked);
    double worst = 0.0, low = 1.0e9, high = -1.0e9;
    for (int block = 0; block < 30; ++block)
    {
        auto x = makeSine (333, (200.0 + 50.0 * block) / fs, level * (float) (1 + block % 3));
        std::vector<float> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
        {
            y[n] = (float) x[n] + offset;
            const auto expected = exact (walked, y[n]);
            x[n] = expected;
        }
        runBlock (blocks, y.data(), (int) y.size());
        for (size_t n = 0; n < y.size(); ++n)
        {
            worst = std::max (worst, std::abs ((double) y[n] - x[n]));
            low = std::min (low, (double) x[n]);
            high = std::max (high, (double) x[n]);
        }
    }
    const auto scale = std::max (high - low, std::max (std::abs (high), std::abs (low)));
    EXPECT_GT (scale, 0.01) << "the output must move";
    return worst / scale;
}

template <typename Circuit, typename Prepare, typename Exact>
double tableDeviation (Prepare&& prepare, Exact&& exact, float offset, float level)
{
    return tableDeviation<Circuit> (
        prepare, exact, [] (Circuit& c, float* samples, int numSamples) { c.processBlock (samples, numSamples); }, offset, level);
}
} // namespace ferrox::test
