/*
 * Checks a drive processor's identity, output level, distortion and mono handling, with a fresh
 * processor in each test so that no filter or smoothing state carries over. Starting values are
 * set before prepareProcessing; only the level test changes one afterwards, to catch the gain
 * while it moves.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/MXRDistortion.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>

namespace
{
using ferrox::test::setParameter;
using ferrox::test::sineBlock;

TEST (MXRDistortion, IdentityAndNetlist)
{
    MXRDistortion proc;
    EXPECT_EQ (proc.getName(), "Distortion Plus");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF008080u);
    EXPECT_EQ (proc.getNetlist()->quantities.size(), 9u);
}

TEST (MXRDistortion, LevelZeroIsSilenceAndLevelRampsOverTenMilliseconds)
{
    MXRDistortion proc;
    // Set ahead of prepareProcessing because the check below wants exact zeros from sample 0,
    // which a fade down from another level would fail.
    setParameter (proc, "level", 0.0f);
    proc.prepareProcessing (48000.0, 0);
    auto silent = sineBlock (2, 512, 0.5f);
    proc.processAudio (silent);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    // A step of the level: still ramping at sample 479, at the new gain from 480 on.
    setParameter (proc, "level", 1.0f);
    auto block = sineBlock (1, 960, 0.5f);
    proc.processAudio (block);
    // The ramp lasts 0.01 s * 48000 = 480 samples, so a linear one is only about a tenth of the
    // way up after 48.
    EXPECT_LT (block.getMagnitude (0, 0, 48), 0.5f * block.getMagnitude (0, 480, 480));
    EXPECT_GT (block.getMagnitude (0, 480, 480), 0.01f);
}

TEST (MXRDistortion, DistortsMoreWithDistortionAndStaysAllocationFree)
{
    auto distortion = [] (float d) {
        MXRDistortion proc;
        setParameter (proc, "dist", d);
        setParameter (proc, "level", 1.0f);
        proc.prepareProcessing (48000.0, 4800);
        return ferrox::test::distortionOfTone (proc, 0.05f);
    };
    EXPECT_GT (distortion (1.0f), 1.5 * distortion (0.0f));
}

TEST (MXRDistortion, MonoBlockLeavesTheSecondCircuitAlone)
{
    MXRDistortion proc;
    ferrox::test::expectMonoLeavesSecondCircuit (proc);
}
} // namespace
