/*
 * Checks a stereo drive processor at three levels: its fixed traits, the two smoothed circuits it
 * holds, and the circuit type run directly without the processor. Parameters are set before
 * prepareProcessing, so the ramp test starts from settled values and can count samples exactly
 * from there.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/ZenDrive.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>

#include "DiodeCircuitChecks.h"

namespace
{
using ferrox::test::setParameter;
using ferrox::test::sineBlock;

TEST (ZenDrive, IdentityAndNetlist)
{
    ZenDrive proc;
    EXPECT_EQ (proc.getName(), "Yen Drive");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFFFFF8DCu);
    EXPECT_EQ (proc.getNetlist()->quantities.size(), 4u);
}

TEST (ZenDrive, ControlsRampOverTwentyMilliseconds)
{
    ZenDrive proc;
    setParameter (proc, "voice", 0.0f);
    setParameter (proc, "gain", 0.0f);
    proc.prepareProcessing (48000.0, 512);
    // The warm-up (40 passes of 512) outlasts the ramps that prepare starts.
    EXPECT_FALSE (proc.getCircuit (0).isSmoothing());
    // Both knobs stand at 0, yet the targets are 1 and 0.001: the circuit smooths mapped values,
    // not knob positions.
    EXPECT_FLOAT_EQ (proc.getCircuit (0).voiceSmooth.getCurrentValue(), 1.0f);
    EXPECT_FLOAT_EQ (proc.getCircuit (0).gainSmooth.getCurrentValue(), 0.001f);

    setParameter (proc, "gain", 1.0f);
    // Twenty milliseconds at 48 kHz are 960 samples, so 959 leave the ramp one step short and the
    // next single sample ends it.
    auto block = sineBlock (2, 959, 0.1f);
    proc.processAudio (block);
    EXPECT_TRUE (proc.getCircuit (0).isSmoothing());
    auto last = sineBlock (2, 1, 0.1f);
    proc.processAudio (last);
    EXPECT_FALSE (proc.getCircuit (1).isSmoothing());
    EXPECT_FLOAT_EQ (proc.getCircuit (1).gainSmooth.getCurrentValue(), 1.0f);
}

TEST (ZenDrive, WarmUpEndsForAnyBlockSizeAndDistortsMoreWithGain)
{
    auto distortion = [] (float gain, int blockSize) {
        ZenDrive proc;
        setParameter (proc, "gain", gain);
        proc.prepareProcessing (48000.0, blockSize);
        return ferrox::test::distortionOfTone (proc, 0.1f);
    };
    // The prepared block size of 0 must still let the warm-up return.
    EXPECT_GT (distortion (1.0f, 0), 1.5 * distortion (0.0f, 512));
}

TEST (ZenDrive, MonoBlockLeavesTheSecondCircuitAlone)
{
    ZenDrive proc;
    ferrox::test::expectMonoLeavesSecondCircuit (proc);
}

TEST (ZenDrive, StereoCircuitsRunTogetherGiveEachChannelsOwnResult)
{
    using Circuit = ferrox::drive::ZenDriveWDF;
    ferrox::test::expectPairSideBySideMatchesAlone<Circuit> (
        [] (Circuit& circuit, size_t ch)
        {
            // Each channel gets settings of its own, so state shared between the lanes would show.
            circuit.setParameters (ch == 0 ? 0.3f : 0.8f, Circuit::gainAmount (ch == 0 ? 0.2f : 0.9f));
            circuit.prepare (48000.0);
        },
        [] (Circuit& circuit) { circuit.setParameters (0.1f, Circuit::gainAmount (0.6f)); });
}
} // namespace
