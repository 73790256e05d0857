/*
 * Tests the Trainer Rev. drive through its drive knob: how the knob splits a 1 megohm pot in the
 * first stage, how that split changes the gain, and how a limiter bounds what enters the second
 * stage. Preparing with the knob already set places the pot at once, whereas a change after the
 * prepare ramps it sample by sample. Processing works in place, so buffers that stand for a steady
 * input are refilled before each call.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/TrainerRev.h>

#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::test::setParameter;

/** A processor prepared at 48 kHz with drive already there (no ramp). */
std::unique_ptr<TrainerRev> preparedAt (float drive, int blockSize = 512)
{
    auto proc = std::make_unique<TrainerRev>();
    setParameter (*proc, "drive", drive);
    proc->prepareProcessing (48000.0, blockSize);
    return proc;
}

/** RMS of channel 0 over the second half of a 1 kHz sine of the amplitude through the processor. */
double toneLevel (TrainerRev& proc, float amplitude)
{
    auto buffer = ferrox::test::sineBlock (1, 9600, amplitude);
    ferrox::test::processInBlocks (proc, buffer, 512);
    // 9600 samples are 0.2 s; the second half holds 100 whole periods of 1 kHz, so the RMS
    // contains neither the onset nor a broken cycle.
    return buffer.getRMSLevel (0, 4800, 4800);
}
} // namespace

TEST (TrainerRev, LayoutAndIdentity)
{
    TrainerRev proc;
    EXPECT_EQ (proc.getName(), "Trainer Rev.");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffdeb887u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffb80000u);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the pre-amp circuit from the Traynor Reverbmaster YRM1.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 2);
    auto* drive = dynamic_cast<ferrox::PercentParameter*> (params[1]);
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getParameterID(), "drive");
    EXPECT_FLOAT_EQ (drive->get(), 0.5f);

    // Until prepared, the pot sits at its middle.
    EXPECT_FLOAT_EQ (proc.getFirstStage (0).upperLeg.wdf.R, 500.0e3f);
    EXPECT_FLOAT_EQ (proc.getFirstStage (0).lowerLeg.wdf.R, 500.0e3f);
}

TEST (TrainerRev, PotLawPutsNearlyAllOfTheChangeAtTheBottomOfTheKnob)
{
    struct Row
    {
        float drive, upper, lower, tolerance;
    };
    // The rows follow p = 0.5 + 0.499 * drive^0.01 with the upper leg at (1 - p) megohm. A drive
    // of 1e-6 gives 10^-0.06 = 0.871, p = 0.9346 and 65.4 kilohms, whereas exactly 0 leaves p at
    // 0.5.
    for (const auto row : { Row { 0.0f, 500.0e3f, 500.0e3f, 0.1f },
                            Row { 1.0e-6f, 65.4e3f, 934.6e3f, 100.0f },
                            Row { 0.001f, 34.3e3f, 965.7e3f, 100.0f },
                            Row { 0.1f, 12.4e3f, 987.6e3f, 100.0f },
                            Row { 0.5f, 4.447e3f, 995.553e3f, 10.0f },
                            Row { 1.0f, 1.0e3f, 999.0e3f, 0.5f } })
    {
        auto proc = preparedAt (row.drive);
        EXPECT_NEAR (proc->getFirstStage (0).upperLeg.wdf.R, row.upper, row.tolerance) << row.drive;
        EXPECT_NEAR (proc->getFirstStage (0).lowerLeg.wdf.R, row.lower, row.tolerance) << row.drive;
        EXPECT_FLOAT_EQ (proc->getFirstStage (0).upperLeg.wdf.R + proc->getFirstStage (0).lowerLeg.wdf.R, 1.0e6f) << row.drive;
    }
}

TEST (TrainerRev, SmallSignalGainRisesWithDrive)
{
    double previous = 0.0;
    for (const auto drive : { 0.0f, 1.0e-6f, 0.01f, 0.5f, 1.0f })
    {
        auto proc = preparedAt (drive);
        const auto level = toneLevel (*proc, 0.001f);
        // An infinite level would satisfy the growth check below, so it is ruled out first.
        ASSERT_TRUE (std::isfinite (level));
        // previous starts at 0, so the first row demands some output at all; each later row must
        // rise by more than 1 percent.
        EXPECT_GT (level, previous * 1.01) << drive;
        previous = level;
    }
}

TEST (TrainerRev, SecondStageInputNeverLeavesHalfAVolt)
{
    for (const auto x : { -1.0e6f, -100.0f, -1.0f, 0.0f, 0.3f, 5.0f, 1.0e9f })
        EXPECT_LE (std::abs (TrainerRev::softLimit (x)), 0.5f) << x;
    EXPECT_NEAR (TrainerRev::softLimit (1.0e-4f), 1.0e-4f, 1.0e-9f); // unity at small signal
    // Together with the bound this fits x / sqrt (1 + 4 * x * x), where 0.5 gives 0.3536.
    EXPECT_NEAR (TrainerRev::softLimit (0.5f), 0.5f / std::sqrt (2.0f), 1.0e-6f);

    // Through the processor at full drive and a huge input, sample by sample.
    auto proc = preparedAt (1.0f, 1);
    auto loud = ferrox::test::sineBlock (1, 960, 100.0f);
    float largest = 0.0f;
    for (int n = 0; n < loud.getNumSamples(); ++n)
    {
        // A one-sample view into loud: a longer block would let only its last wave be read and
        // hide the peaks before it.
        juce::AudioBuffer<float> one (loud.getArrayOfWritePointers(), 1, n, 1);
        proc->processAudio (one);
        largest = std::max (largest, (float) std::abs (proc->getSecondStage (0).input.wdf.b));
    }
    // Shows that the input drives the limiter close to its edge; a weak signal would meet the
    // upper bound trivially.
    EXPECT_GT (largest, 0.45f);
    EXPECT_LE (largest, 0.5f);
    EXPECT_TRUE (std::isfinite (loud.getMagnitude (0, 960)));
}

TEST (TrainerRev, WarmUpRunsItsTimeInBlocksAndEndsForABlockSizeOfZero)
{
    // 12 time constants of the 35 Hz high-pass, 54.6 ms: 2620 samples at 48 kHz, 5240 at 96 kHz.
    struct Row
    {
        double rate;
        int blockSize, passes;
    };
    // Passes are the time divided by the block, rounded up: 2620 / 512 = 5.1 makes 6, and 5240 /
    // 512 = 10.2 makes 11. A block size of 0 gives the same counts as 512.
    for (const auto row : { Row { 48000.0, 512, 6 }, Row { 48000.0, 0, 6 }, Row { 48000.0, 1024, 3 }, Row { 48000.0, 4096, 1 }, Row { 48000.0, 131072, 1 },
                            Row { 96000.0, 512, 11 }, Row { 96000.0, 0, 11 } })
    {
        TrainerRev proc;
        proc.prepareProcessing (row.rate, row.blockSize);
        EXPECT_EQ (proc.getWarmUpPasses(), row.passes) << row.rate << " Hz, block size " << row.blockSize;
    }

    // Settled: silence right after the prepare stays quiet.
    auto proc = preparedAt (0.5f);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    proc->processAudio (silence);
    EXPECT_LT (silence.getMagnitude (0, 512), 1.0e-3f);
}

TEST (TrainerRev, ConstantInputReturnsToZeroAndMonoRunsOnlyTheFirstChannel)
{
    auto proc = preparedAt (0.5f, 4800);
    const auto coupling1 = proc->getFirstStage (1).coupling.wdf.a;
    juce::AudioBuffer<float> dc (1, 4800);
    for (int block = 0; block < 20; ++block)
    {
        juce::FloatVectorOperations::fill (dc.getWritePointer (0), 0.05f, 4800);
        proc->processAudio (dc);
    }
    // 20 blocks are 2 s, hundreds of time constants of the high-pass, so the last sample shows the
    // steady state.
    EXPECT_LT (std::abs (dc.getSample (0, 4799)), 1.0e-3f);
    EXPECT_EQ (proc->getFirstStage (1).coupling.wdf.a, coupling1);
}

TEST (TrainerRev, RampMovesThePotEverySample)
{
    auto proc = preparedAt (0.5f, 1);
    // Set after the prepare, so it starts a ramp instead of taking effect at once.
    setParameter (*proc, "drive", 1.0f);
    juce::AudioBuffer<float> one (1, 1);
    for (int n = 1; n <= 10; ++n)
    {
        one.clear();
        proc->processAudio (one);
        const auto d = 0.5f + 0.5f * (float) n / 2400.0f;
        const auto p = 0.5f + 0.499f * std::pow (d, 0.01f);
        // Near 0.5 each step moves the leg by about 2.06 ohms, so the 0.5 ohm tolerance catches a
        // pot that lags by a single sample.
        EXPECT_NEAR (proc->getFirstStage (0).upperLeg.wdf.R, (1.0f - p) * 1.0e6f, 0.5f) << n;
    }
}
