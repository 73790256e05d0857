#include <gtest/gtest.h>

#include <thrum/processors/drive/TubeScreamer.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>

#include "CircuitPairCheck.h"

namespace
{
using ferrox::test::setParameter;
using ferrox::test::sineBlock;

TEST (TubeScreamer, IdentityParametersAndNetlist)
{
    TubeScreamer proc;
    EXPECT_EQ (proc.getName(), "Tube Screamer");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFFE75A40u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF2AFFFFu);
    EXPECT_EQ (proc.getNetlist()->quantities.size(), 5u);
    EXPECT_EQ (proc.getVTS().getParameter ("num_diodes")->getName (32), "# Diodes");
    EXPECT_EQ (proc.getVTS().getParameter ("diode")->getName (32), "Diodes");
    EXPECT_NEAR (TubeScreamer::gainTaper (0.5f) * 500000.0f + 51000.0f, 171126.5f, 1.0f);
}

TEST (TubeScreamer, PrepareTakesTheControlsWithoutARamp)
{
    TubeScreamer proc;
    setParameter (proc, "gain", 1.0f);
    setParameter (proc, "num_diodes", 3.0f);
    setParameter (proc, "diode", 2.0f);
    proc.prepareProcessing (48000.0, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& circuit = proc.getCircuit (ch);
        EXPECT_FALSE (circuit.isSmoothing());
        EXPECT_FLOAT_EQ (circuit.gainSmooth.getCurrentValue(), 1.0f);
        EXPECT_FLOAT_EQ (circuit.Is, 2.64e-9f);
        EXPECT_FLOAT_EQ (circuit.diodesSmooth.getCurrentValue(), 3.0f);
    }
}

TEST (TubeScreamer, GainChangeRampsOverTenMilliseconds)
{
    TubeScreamer proc;
    proc.prepareProcessing (48000.0, 512);
    setParameter (proc, "gain", 1.0f);
    auto block = sineBlock (2, 479, 0.1f);
    proc.processAudio (block);
    EXPECT_TRUE (proc.getCircuit (0).isSmoothing());
    auto last = sineBlock (2, 1, 0.1f);
    proc.processAudio (last);
    EXPECT_FALSE (proc.getCircuit (0).isSmoothing());
    EXPECT_FLOAT_EQ (proc.getCircuit (0).gainSmooth.getCurrentValue(), 1.0f);
}

TEST (TubeScreamer, WarmUpEndsForAnyBlockSizeAndDistortsMoreWithGain)
{
    auto distortion = [] (float gain, int blockSize) {
        TubeScreamer proc;
        setParameter (proc, "gain", gain);
        proc.prepareProcessing (48000.0, blockSize);
        return ferrox::test::distortionOfTone (proc, 0.02f);
    };
    EXPECT_GT (distortion (1.0f, 0), 1.5 * distortion (0.0f, 512));
}

TEST (TubeScreamer, MonoBlockLeavesTheSecondCircuitAlone)
{
    TubeScreamer proc;
    ferrox::test::expectMonoLeavesSecondCircuit (proc);
}
TEST (TubeScreamer, StereoCircuitsRunTogetherGiveEachChannelsOwnResult)
{
    using Circuit = ferrox::drive::TubeScreamerWDF;
    ferrox::test::expectPairSideBySideMatchesAlone<Circuit> (
        [] (Circuit& circuit, size_t ch)
        {
            circuit.prepare (48000.0f);
            circuit.resetControls (ch == 0 ? 0.2f : 0.9f, ch == 0 ? 1.0f : 2.0f, Circuit::diodeSaturationCurrent ((int) ch));
        },
        [] (Circuit& circuit) { circuit.setControls (0.7f, 0.5f, Circuit::diodeSaturationCurrent (2)); });
}
} // namespace

namespace
{
/**
    At rest a block runs through the circuit's linear map and solves its diode pair from a
    table instead of walking the tree with two omega evaluations every sample: the same
    circuit, so the output follows the tree walk to a few parts in a million, at a moderate
    level and clipping hard, through a control ramp and an edited component, and the states
    carry across blocks.
*/
TEST (TubeScreamer, BlocksAtRestFollowTheTreeWalkedEverySample)
{
    using Circuit = ferrox::drive::TubeScreamerWDF;
    Circuit blocks, walked;
    for (auto* c : { &blocks, &walked })
    {
        c->prepare (48000.0f);
        c->resetControls (0.5f, 1.0f, Circuit::diodeSaturationCurrent (0));
    }

    struct Deviation
    {
        float worst = 0.0f, peak = 0.0f;
    };
    std::array<Deviation, 2> deviation; // moderate, clipping hard
    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
            for (auto* c : { &blocks, &walked })
                c->setControls (0.95f, 2.0f, Circuit::diodeSaturationCurrent (1));
        if (block == 20)
            for (auto* c : { &blocks, &walked })
                c->RC4.setResistance (10000.0f);

        const auto hard = block >= 30;
        auto input = sineBlock (1, 333, hard ? 2.0f : 0.03f);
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
    EXPECT_GT (deviation[0].peak, 0.5f);
    EXPECT_GT (deviation[1].peak, 10.0f);
    for (const auto& d : deviation)
        EXPECT_LT (d.worst, 1.0e-5f * d.peak);
}
} // namespace
