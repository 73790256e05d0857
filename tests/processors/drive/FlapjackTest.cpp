/*
 * Tests the Flapjack overdrive: identity and netlist order, bias after warm-up, level across
 * sample rates, distortion against drive, and separation of the channels. Parameters are set
 * before the processor is prepared, and the results are read from the output or directly from the
 * circuit's voltages. Measurements that are compared with each other each use a fresh processor,
 * so they start from the same state.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/Flapjack.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>
#include "SteadyToneLevel.h"

namespace
{
using ferrox::test::setParameter;
using ferrox::test::sineBlock;

TEST (Flapjack, IdentityAndNetlistOrder)
{
    Flapjack proc;
    EXPECT_EQ (proc.getName(), "Flapjack");
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffdededeu);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffd40000u);
    EXPECT_EQ (proc.getUIOptions().description, "Overdrive effect based on the \"Hot Cake\" overdrive pedal.");
    juce::StringArray names;
    for (const auto& q : proc.getNetlist()->quantities)
        names.add (q.name);
    // Compares the order as well as the names, so moving a component within the netlist fails
    // here.
    EXPECT_EQ (names, juce::StringArray ({ "R1", "R2", "R3", "R5", "R6", "R7", "C1", "C2", "C6", "C7" }));
}

TEST (Flapjack, WarmUpLeavesTheCircuitAtItsBiasAndLevelZeroIsSilence)
{
    Flapjack proc;
    setParameter (proc, "level", 0.0f);
    proc.prepareProcessing (48000.0, 0);
    // Both channels' circuits must already sit within 10 mV of the bias, although the block size
    // given to prepare was zero and no audio has been played.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (ferrox::wdft::voltage (proc.getCircuit (ch).C2), 4.836629f, 0.01f);

    auto buffer = sineBlock (2, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (Flapjack, KeepsItsLevelAtEveryRateInEveryMode)
{
    // The soft limiters pull the bare capacitor's charge as hard per second
    // at every rate, not once per sample: a 200 Hz tone comes out at the same
    // level from 1x to 16x. Pulled once per sample, it lost about 0.4 dB with
    // every octave of rate, and "Peachy" rang at 96 kHz.
    const auto levelAt = [] (int mode, double rate) {
        Flapjack proc;
        setParameter (proc, "mode", (float) mode);
        return ferrox::test::steadyToneLevel (proc, rate, 200.0, 0.3f, 0.6, 0.2);
    };
    for (int mode = 0; mode < 3; ++mode)
    {
        // Each mode is compared with its own level at 48 kHz. The 0.2 dB tolerance is tight enough
        // to catch a loss of 0.4 dB per octave at the first doubling, and at 768 kHz, four octaves
        // up, such a loss would reach 1.6 dB.
        const auto reference = levelAt (mode, 48000.0);
        for (const auto rate : { 44100.0, 96000.0, 192000.0, 384000.0, 768000.0 })
            EXPECT_NEAR (levelAt (mode, rate), reference, 0.2) << "mode " << mode << " at " << rate << " Hz";
    }
}

TEST (Flapjack, DistortsMoreWithDriveInEveryModeWithoutAllocating)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        auto distortion = [mode] (float drive) {
            Flapjack proc;
            setParameter (proc, "drive", drive);
            setParameter (proc, "mode", (float) mode);
            // Prepared for the full 4800 samples, so the whole 0.1 s tone goes through in one
            // block.
            proc.prepareProcessing (48000.0, 4800);
            auto buffer = sineBlock (1, 4800, 0.05f);
            EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (buffer); }), 0);
            for (int n = 0; n < 4800; ++n)
                EXPECT_TRUE (std::isfinite (buffer.getSample (0, n)));
            // Whatever a 1 kHz sine cannot explain counts as distortion: harmonics, noise and the
            // onset, since the fit begins at sample 0. Dividing by the fitted amplitude lets
            // drives with different loudness be compared.
            const auto fit = ferrox::test::fitSine (buffer.getReadPointer (0), 4800, 1000.0 / 48000.0);
            EXPECT_GT (fit.amplitude, 1.0e-3);
            return fit.residualRms / fit.amplitude;
        };
        EXPECT_GT (distortion (1.0f), 1.5 * distortion (0.0f)) << mode;
    }
}

TEST (Flapjack, MonoBlockLeavesTheSecondCircuitAlone)
{
    Flapjack proc;
    proc.prepareProcessing (48000.0, 512);
    // Taken after prepareProcessing, because the warm-up itself moves the circuits. The
    // comparisons below are exact: a single sample run through channel 1 could change these
    // values.
    const auto before = ferrox::wdft::voltage (proc.getCircuit (1).Rlevel);
    const auto stateBefore = proc.getHighPass().state[1];
    auto buffer = sineBlock (1, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (ferrox::wdft::voltage (proc.getCircuit (1).Rlevel), before);
    EXPECT_EQ (proc.getHighPass().state[1], stateBefore);
}
} // namespace
