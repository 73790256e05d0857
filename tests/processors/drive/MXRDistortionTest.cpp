#include <gtest/gtest.h>

#include <thrum/processors/drive/MXRDistortion.h>

#include "DriveTestSupport.h"
#include <support/AllocationCounter.h>

namespace
{
using drive_test::setParam;
using drive_test::sineBlock;

TEST (MXRDistortion, IdentityAndControlTables)
{
    MXRDistortion proc;
    EXPECT_EQ (proc.getName(), "Distortion Plus");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF008080u);
    EXPECT_EQ (proc.getNetlist()->quantities.size(), 9u);

    using W = ferrox::drive::MXRDistWDF;
    EXPECT_FLOAT_EQ (W::distortionToResistance (1.0f), 4700.0f);
    EXPECT_NEAR (W::distortionToResistance (0.0f), 86800.0f, 100.0f);
    EXPECT_NEAR (W::levelGain (0.5f), 0.2512f, 1.0e-3f);
    EXPECT_FLOAT_EQ (W::levelGain (1.0f), 1.0f);
    EXPECT_EQ (W::levelGain (0.0f), 0.0f);
}

TEST (MXRDistortion, LevelZeroIsSilenceAndLevelRampsOverTenMilliseconds)
{
    MXRDistortion proc;
    setParam (proc, "level", 0.0f);
    proc.prepareProcessing (48000.0, 0);
    auto silent = sineBlock (2, 512, 0.5f);
    proc.processAudio (silent);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    // A step of the level: still ramping at sample 479, at the new gain from 480 on.
    setParam (proc, "level", 1.0f);
    auto block = sineBlock (1, 960, 0.5f);
    proc.processAudio (block);
    EXPECT_LT (block.getMagnitude (0, 0, 48), 0.5f * block.getMagnitude (0, 480, 480));
    EXPECT_GT (block.getMagnitude (0, 480, 480), 0.01f);
}

TEST (MXRDistortion, DistortsMoreWithDistortionAndStaysAllocationFree)
{
    auto distortion = [] (float d) {
        MXRDistortion proc;
        setParam (proc, "dist", d);
        setParam (proc, "level", 1.0f);
        proc.prepareProcessing (48000.0, 4800);
        auto buffer = sineBlock (1, 4800, 0.05f);
        EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (buffer); }), 0);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            EXPECT_TRUE (std::isfinite (buffer.getSample (0, n)));
        const auto fit = ferrox::test::fitSine (buffer.getReadPointer (0) + 2400, 2400, 1000.0 / 48000.0);
        EXPECT_GT (fit.amplitude, 0.01);
        return fit.residualRms / fit.amplitude;
    };
    EXPECT_GT (distortion (1.0f), 1.5 * distortion (0.0f));
}

TEST (MXRDistortion, MonoBlockLeavesTheSecondCircuitAlone)
{
    MXRDistortion proc;
    proc.prepareProcessing (48000.0, 512);
    const auto before = proc.getCircuit (1).dp.wdf.a;
    auto buffer = sineBlock (1, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (proc.getCircuit (1).dp.wdf.a, before);
    EXPECT_NE (proc.getCircuit (0).dp.wdf.a, before);
}
} // namespace
