/*
 * Tests the drive processor as a host would use it: parameters are set, prepareProcessing is
 * called and sine blocks go through processAudio. The order matters, because a mode set before the
 * prepare is part of the starting state, while one set afterwards starts a muted warm-up spread
 * over later callbacks. Other tests edit component values through the netlist and read the
 * resulting sections and circuit elements of each channel.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/KingOfToneDrive.h>

#include <support/ProcessorBench.h>
#include <support/AllocationCounter.h>

namespace
{
using ferrox::test::setParameter;
using ferrox::test::sineBlock;

TEST (KingOfToneDrive, IdentityAndNetlist)
{
    KingOfToneDrive proc;
    EXPECT_EQ (proc.getName(), "Tone King");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFFAA659Bu);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFFEBD05Bu);
    EXPECT_EQ (proc.getVTS().getParameter ("mode")->getCurrentValueAsText(), "Overdrive");

    std::vector<std::string> names;
    for (auto& q : proc.getNetlist()->quantities)
        names.push_back (q.name);
    // The order is part of the check: the netlist test below picks entries by position, with R9 at
    // index 4 and C3 at index 8.
    EXPECT_EQ (names, (std::vector<std::string> { "R4", "R6", "R7", "R8", "R9", "R10", "R11", "R12", "C3", "C4", "C5", "C6", "C7" }));
}

/**
    A mode change warms the model up over the following callbacks, a share in
    proportion to each, so the mute lasts the same host time at every
    processing rate; a change of channel count (a mono graph after a stereo
    prepare) needs no warm-up, so the first block after a prepare plays.
*/
TEST (KingOfToneDrive, ModeChangeMutesForTheSameHostTimeAtEveryRateAndChannelCountsNever)
{
    for (const auto factor : { 1, 2, 4, 8, 16 })
    {
        SCOPED_TRACE (std::to_string (factor) + "x");
        const auto rate = 48000.0 * factor;
        // The block grows with the rate, so a callback lasts 512 / 48000 = 10.7 ms at each factor
        // and the number of muted callbacks must come out the same.
        const auto blockSize = 512 * factor;
        KingOfToneDrive proc;
        proc.prepareProcessing (rate, blockSize);
        EXPECT_FALSE (proc.isWarmingUp());

        auto mono = sineBlock (1, blockSize, 0.1f);
        proc.processAudio (mono);
        EXPECT_FALSE (proc.isWarmingUp());
        EXPECT_GT (mono.getMagnitude (0, blockSize), 0.001f) << "the first block after a prepare plays";

        // Set after the prepare, so this is a mode change on a running processor.
        setParameter (proc, "mode", 0.0f);
        // A second of silence, four callbacks' worth per callback: 24 shares at 512 samples of 48 kHz, the last one in a block that plays.
        const auto shares = (int) std::ceil (KingOfToneDrive::settlingSeconds * 48000.0 / (ferrox::processors::SpreadWarmUp::callbackLengthsPerCallback * 512));
        int mutedBlocks = 0;
        const auto tone = sineBlock (2, blockSize, 0.1f);
        juce::AudioBuffer<float> block (2, blockSize);
        // The whole warm-up runs under the allocation counter, because it happens inside audio
        // callbacks, where the heap must not be touched.
        const auto allocations = ferrox::test::countAllocations ([&] {
            for (int i = 0; i < shares; ++i)
            {
                // Processing overwrites the block, so it is refilled each time; the true flag
                // reuses its memory, which keeps the refill itself out of the allocation count.
                block.makeCopyOf (tone, true);
                proc.processAudio (block);
                mutedBlocks += block.getMagnitude (0, blockSize) == 0.0f ? 1 : 0;
            }
        });
        EXPECT_EQ (allocations, 0);
        // For example, with 24 shares the first 23 callbacks are silent and the 24th finishes the
        // warm-up and already carries sound, so the final block is also checked for level.
        EXPECT_EQ (mutedBlocks, shares - 1);
        EXPECT_FALSE (proc.isWarmingUp());
        EXPECT_GT (block.getMagnitude (0, blockSize), 0.01f);

        // Back to mono: both channels settled in the warm-up, nothing to wait for.
        mono = sineBlock (1, blockSize, 0.1f);
        proc.processAudio (mono);
        EXPECT_FALSE (proc.isWarmingUp());
        EXPECT_GT (mono.getMagnitude (0, blockSize), 0.01f);
    }
}

TEST (KingOfToneDrive, EveryModeIsFiniteAndOverdriveDistortsMoreWithDrive)
{
    auto distortion = [] (float mode, float drive, int blockSize) {
        KingOfToneDrive proc;
        // Mode and drive go in before the prepare, so the measurement does not begin in a
        // mode-change mute.
        setParameter (proc, "mode", mode);
        setParameter (proc, "drive", drive);
        proc.prepareProcessing (48000.0, blockSize);
        auto buffer = sineBlock (1, 4800, 0.02f);
        juce::AudioBuffer<float> stereo (2, 4800);
        stereo.copyFrom (0, 0, buffer, 0, 0, 4800);
        stereo.copyFrom (1, 0, buffer, 0, 0, 4800);
        proc.processAudio (stereo);
        for (int n = 0; n < 4800; ++n)
            EXPECT_TRUE (std::isfinite (stereo.getSample (0, n)));
        // The first 2400 samples (50 ms) are left to settle. The other 2400 hold exactly 50 cycles
        // at 48 samples each, and what the fitted sine does not explain, divided by its amplitude,
        // is the distortion figure.
        const auto fit = ferrox::test::fitSine (stereo.getReadPointer (0) + 2400, 2400, 1000.0 / 48000.0);
        EXPECT_GT (fit.amplitude, 0.01) << mode;
        return fit.residualRms / fit.amplitude;
    };
    // The results of these two calls are dropped; they run for the finiteness and level checks
    // inside the lambda.
    distortion (0.0f, 0.5f, 512);
    distortion (2.0f, 0.5f, 512);
    EXPECT_GT (distortion (1.0f, 1.0f, 0), 1.5 * distortion (1.0f, 0.0f, 512));
}

TEST (KingOfToneDrive, DriveChangeRampsOverTwentyFiveMilliseconds)
{
    KingOfToneDrive proc;
    proc.prepareProcessing (48000.0, 512);
    setParameter (proc, "drive", 1.0f);
    // At 48 kHz, 25 ms is 1200 samples. After 1199 the ramp must still be moving, and the single
    // sample that follows must end it. Drive is changed after the prepare, so there is a ramp to
    // measure.
    auto block = sineBlock (2, 1199, 0.1f);
    proc.processAudio (block);
    EXPECT_TRUE (proc.getDriveSmoother (0).isSmoothing());
    auto last = sineBlock (2, 1, 0.1f);
    proc.processAudio (last);
    EXPECT_FALSE (proc.getDriveSmoother (1).isSmoothing());
    EXPECT_FLOAT_EQ (proc.getDriveSmoother (1).getCurrentValue(), 1.0f);
}

TEST (KingOfToneDrive, NetlistEditsReachBothChannelsWithSafeValues)
{
    KingOfToneDrive proc;
    proc.prepareProcessing (48000.0, 512);
    auto& quantities = proc.getNetlist()->quantities;
    auto& r9 = quantities[4];
    const auto boostBefore = proc.getBoostSection (0).b;
    const auto upBefore = proc.getOverdrive (0).opAmp.wdf.R;
    r9.value = 20000.0f;
    // Writing value alone changes nothing in the circuit; the setter call carries it into the
    // processor.
    r9.setter (r9);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The values saved from channel 0 serve as the reference for both channels, which relies
        // on the two being equal after a prepare.
        EXPECT_NE (proc.getBoostSection (ch).b, boostBefore);
        EXPECT_NE (proc.getOverdrive (ch).opAmp.wdf.R, upBefore);
        // The element is a resistor in series with a 100 nF capacitor, whose port resistance is 1
        // / (2 C fs) = 104.17 ohms at 48 kHz, so 20104.17 in all.
        EXPECT_NEAR (proc.getOverdrive (ch).Vin.wdf.R, 20000.0f + 1.0f / (2.0f * 100.0e-9f * 48000.0f), 0.1f);
    }

    // R9 tops out at 25 kOhm; a NaN in a saved state falls back to the default.
    r9.value = 1.0e9f;
    r9.setter (r9);
    EXPECT_FLOAT_EQ (proc.getComponents().R9, 25000.0f);
    auto& c3 = quantities[8];
    c3.value = std::numeric_limits<float>::quiet_NaN();
    c3.setter (c3);
    EXPECT_FLOAT_EQ (proc.getComponents().C3, 1.0e-8f);
}

TEST (KingOfToneDrive, MonoBlockLeavesTheSecondChannelAlone)
{
    KingOfToneDrive proc;
    proc.prepareProcessing (48000.0, 512);
    // The wave held by the second channel's diode element changes when that channel is processed,
    // so an exact match after 30 mono blocks (0.32 s) shows it stood still.
    const auto before = proc.getOverdrive (1).dp.wdf.a;
    for (int i = 0; i < 30; ++i)
    {
        auto buffer = sineBlock (1, 512, 0.5f);
        proc.processAudio (buffer);
    }
    EXPECT_EQ (proc.getOverdrive (1).dp.wdf.a, before);
    EXPECT_NE (proc.getOverdrive (0).dp.wdf.a, before);
}
} // namespace
