/*
 * Checks a diode clipper processor and the wave digital circuit it runs for each channel. The
 * processor tests follow the controls from the parameters into the circuits, both at prepare,
 * where they apply at once, and during playback, where they ramp. The last two tests leave the
 * processor out and hand bare circuits to shared checks, which receive callbacks for the starting
 * state and for a later change of the controls.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/TubeScreamer.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>

#include "DiodeCircuitChecks.h"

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
    // 51 kOhm in series with a 500 kOhm pot. The expected total puts the taper at about 0.2403 for
    // a knob at 0.5, where a linear pot would give 301 kOhm.
    EXPECT_NEAR (TubeScreamer::gainTaper (0.5f) * 500000.0f + 51000.0f, 171126.5f, 1.0f);
}

TEST (TubeScreamer, PrepareTakesTheControlsWithoutARamp)
{
    TubeScreamer proc;
    // These are plain values, not normalised ones: three diodes, and entry 2 of the diode choice,
    // whose saturation current is the 2.64e-9 expected below.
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
    // The ramp takes 480 samples at 48 kHz. After 479 it must still be running, and the single
    // sample of the next block must end it, so a length wrong by one sample fails on one side or
    // the other.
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
    // The high-gain run also prepares with a block size of 0, so a warm-up that advances by the
    // block size alone would never return here.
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
    // The two circuits start with different gains, diode counts and saturation currents, so state
    // swapped or shared between the channels would show. The later change gives both the same
    // target, which each approaches from its own start.
    ferrox::test::expectPairSideBySideMatchesAlone<Circuit> (
        [] (Circuit& circuit, size_t ch)
        {
            circuit.prepare (48000.0f);
            circuit.resetControls (ch == 0 ? 0.2f : 0.9f, ch == 0 ? 1.0f : 2.0f, Circuit::diodeSaturationCurrent ((int) ch));
        },
        [] (Circuit& circuit) { circuit.setControls (0.7f, 0.5f, Circuit::diodeSaturationCurrent (2)); });
}

TEST (TubeScreamer, BlocksAtRestFollowTheTreeWalkedEverySample)
{
    using Circuit = ferrox::drive::TubeScreamerWDF;
    // The third callback sets the resistance of RC4 directly on the circuit, a change that does
    // not pass through setControls.
    ferrox::test::expectBlocksAtRestFollowTheTreeWalk<Circuit> (
        [] (Circuit& c)
        {
            c.prepare (48000.0f);
            c.resetControls (0.5f, 1.0f, Circuit::diodeSaturationCurrent (0));
        },
        [] (Circuit& c) { c.setControls (0.95f, 2.0f, Circuit::diodeSaturationCurrent (1)); },
        [] (Circuit& c) { c.RC4.setResistance (10000.0f); },
        0.03f,
        2.0f);
}
} // namespace
