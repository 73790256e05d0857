#include <gtest/gtest.h>

#include <thrum/processors/ProcessorRegistry.h>
#include <thrum/processors/common/CanuckLNF.h>
#include <thrum/processors/drive/Hollis.h>

#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>
#include "SteadyToneLevel.h"
#include <dsp/SineFit.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
using ferrox::test::setParameter;

constexpr int blockSize = 512;

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

/** The output of the prepared processor for silence, block after block: its idle level. */
float idlePeak (Hollis& proc, int numBlocks)
{
    float peak = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        proc.processAudio (buffer);
        peak = juce::jmax (peak, peakOf (buffer));
    }
    return peak;
}

/** The level in dB of a tone through a Hollis newly prepared at the rate, with the drive given. */
double toneLevel (double rate, float drive, float amplitude, double frequency)
{
    Hollis proc;
    setParameter (proc, "drive", drive);
    return ferrox::test::steadyToneLevel (proc, rate, frequency, amplitude);
}

TEST (Hollis, LayoutAndIdentity)
{
    Hollis proc;
    EXPECT_EQ (proc.getName(), "Hollis");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xfff6bd64u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffb80000u);
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 2);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[0])->getParameterID(), "on_off");
    auto* drive = dynamic_cast<ferrox::PercentParameter*> (params[1]);
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getParameterID(), "drive");
    EXPECT_EQ (drive->getName (32), "Drive");
    EXPECT_FLOAT_EQ (drive->get(), 0.5f);
}

TEST (Hollis, DrawsItsKnobWithTheSharedCanuckLook)
{
    Hollis first, second;
    auto* look = first.getCustomLookAndFeel();
    ASSERT_NE (look, nullptr);
    EXPECT_EQ (look, second.getCustomLookAndFeel());
    EXPECT_EQ (look, CanuckLNF::getShared());

    // Every registered processor with the Canuck look hands out the one object.
    ProcessorStore store (nullptr, getProcessorRegistry());
    for (const auto* name : { "Hollis", "Reroriz Uva", "Derivuv Ovud", "Trainer Rev.", "Trainer Tone" })
        if (auto proc = store.createProcByName (name))
            EXPECT_EQ (proc->getCustomLookAndFeel(), look) << name;
}

TEST (Hollis, DriveGainLaw)
{
    struct Case
    {
        float drive, decibels, gain;
    };
    for (const auto c : { Case { 0.0f, -18.0f, 0.12589f }, Case { 0.5f, -6.0f, 0.50119f }, Case { 1.0f, 6.0f, 1.99526f } })
    {
        EXPECT_NEAR (Hollis::driveGainDecibels (c.drive), c.decibels, 1.0e-5f);
        EXPECT_NEAR (std::pow (10.0f, Hollis::driveGainDecibels (c.drive) / 20.0f), c.gain, 1.0e-4f);
    }
}

TEST (Hollis, SmallSignalDriveRatioFollowsTheGainLaw)
{
    // A small 1 kHz tone, one sample per block; the second stage's grid
    // source shows what the drive gain made of it (the soft clipper is unity
    // at this level), and so does the output: the stages start at their
    // operating point, so the first stage's output carries no DC that the
    // drive gain would scale into the DC-coupled second stage's bias.
    struct Level
    {
        double grid, output;
    };
    const auto levelsAt = [] (float drive) {
        Hollis proc;
        setParameter (proc, "drive", drive);
        proc.prepareProcessing (48000.0, 1);
        std::vector<float> grid, output;
        for (int n = 0; n < 9600; ++n)
        {
            float x = 1.0e-4f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / 48000.0);
            float* channels[] { &x };
            juce::AudioBuffer<float> one (channels, 1, 1);
            proc.processAudio (one);
            if (n >= 4800)
            {
                grid.push_back (proc.getSecondStage (0).input.wdf.b);
                output.push_back (x);
            }
        }
        using ferrox::test::fitSine;
        return Level { fitSine (grid.data(), (int) grid.size(), 1000.0 / 48000.0).amplitude,
                       fitSine (output.data(), (int) output.size(), 1000.0 / 48000.0).amplitude };
    };
    const auto reference = levelsAt (0.5f);
    ASSERT_GT (reference.grid, 0.0);
    for (const auto [drive, decibels] : { std::pair { 0.0f, -12.0 }, std::pair { 0.25f, -6.0 }, std::pair { 1.0f, 12.0 } })
    {
        const auto level = levelsAt (drive);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level.grid / reference.grid), decibels, 0.05) << "drive " << drive;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level.output / reference.output), decibels, 0.05) << "drive " << drive;
    }
}

TEST (Hollis, DriveAndToneAreTheSameAtEveryRate)
{
    // The drive is a gain in front of the soft clipper: its ratio, quiet or
    // hot, and the stages' response do not depend on the processing rate.
    // They did: the first stage's grid port, matched at a conducting grid,
    // cut that stage's gain at 1 kHz by 12 dB at 44.1 kHz and by 0.3 dB at
    // 768 kHz; and its single-precision coupling capacitor, stopping short of
    // its operating point at high rates, moved the second stage's bias by the
    // drive (drive 1 against 0 was 24.0 dB for a quiet tone at 48 kHz and
    // 27.6 dB at 768 kHz).
    struct Case
    {
        const char* what;
        float amplitude;
        double frequency;
    };
    for (const auto& c : { Case { "quiet", 0.01f, 1000.0 }, Case { "hot", 0.35f, 200.0 } })
    {
        const auto levelAt = [&c] (double rate, float drive) { return toneLevel (rate, drive, c.amplitude, c.frequency); };
        const auto referenceLevel = levelAt (48000.0, 0.5f);
        const auto referenceRatio = levelAt (48000.0, 1.0f) - levelAt (48000.0, 0.0f);
        if (c.amplitude < 0.1f)
            EXPECT_NEAR (referenceRatio, 24.0, 0.1) << "the gain law, where the clipper is unity";
        for (const auto rate : { 44100.0, 96000.0, 768000.0 })
        {
            EXPECT_NEAR (levelAt (rate, 0.5f), referenceLevel, 0.2) << c.what << " at " << rate << " Hz";
            EXPECT_NEAR (levelAt (rate, 1.0f) - levelAt (rate, 0.0f), referenceRatio, 0.1) << c.what << " drive ratio at " << rate << " Hz";
        }
    }
}

TEST (Hollis, StagesStartAtTheirOperatingPointAtEveryRate)
{
    // Found at one rate and carried over: the same charges at 1x and at 16x,
    // with the first stage's grid where its port is matched.
    const auto chargesAt = [] (double rate) {
        Hollis proc;
        proc.prepareProcessing (rate, blockSize);
        const auto& first = proc.getFirstStage (0);
        const auto& second = proc.getSecondStage (0);
        using ferrox::wdft::voltage;
        return std::array<double, 7> { voltage (first.coupling), voltage (first.cathodeCap), voltage (first.triode.cgk), voltage (first.triode.cgp),
                            voltage (second.coupling), voltage (second.cathodeCap), voltage (second.triode.cgp) };
    };
    const auto reference = chargesAt (48000.0);
    EXPECT_NEAR (reference[2], ferrox::drive::Hollis1WDF::gridBias, 0.005);
    const auto atSixteenTimes = chargesAt (768000.0);
    for (size_t k = 0; k < reference.size(); ++k)
        EXPECT_NEAR (atSixteenTimes[k], reference[k], 1.0e-3) << "capacitor " << k;
}

TEST (Hollis, SecondStageNeverSeesMoreThanOnePointFiveVolts)
{
    for (const auto x : { 0.0f, 0.1f, 1.0f, 1.5f, 3.0f, 1.0e3f, 1.0e30f })
    {
        EXPECT_LT (std::abs (Hollis::softClip (x)), 1.5f) << x;
        EXPECT_FLOAT_EQ (Hollis::softClip (-x), -Hollis::softClip (x)) << x;
    }
    EXPECT_NEAR (Hollis::softClip (0.01f), 0.01f, 1.0e-6f) << "unity at small signal";

    // Full drive and a hot input, sample by sample: the stage's source stays inside the clipper's bound.
    Hollis proc;
    setParameter (proc, "drive", 1.0f);
    proc.prepareProcessing (48000.0, 1);
    auto input = ferrox::test::sineBlock (1, 4800, 20.0f);
    float widest = 0.0f;
    for (int n = 0; n < input.getNumSamples(); ++n)
    {
        juce::AudioBuffer<float> one (input.getArrayOfWritePointers(), 1, n, 1);
        proc.processAudio (one);
        widest = juce::jmax (widest, (float) std::abs (proc.getSecondStage (0).input.wdf.b));
        ASSERT_TRUE (std::isfinite (input.getSample (0, n)));
    }
    // tanh bounds the drive gain's input to +-1, so the clipper's widest output is softClip (full drive gain).
    const auto bound = Hollis::softClip (std::pow (10.0f, Hollis::driveGainDecibels (1.0f) / 20.0f));
    EXPECT_GT (widest, 0.99f * bound) << "driven into saturation";
    EXPECT_LE (widest, bound + 1.0e-4f);
}

TEST (Hollis, MonoBlockRunsOnlyTheFirstChannelsCircuits)
{
    Hollis proc;
    proc.prepareProcessing (48000.0, blockSize);
    const auto firstBefore = proc.getFirstStage (1).load.wdf.a;
    const auto secondBefore = proc.getSecondStage (1).load.wdf.a;
    const auto usedBefore = proc.getFirstStage (0).load.wdf.a;

    auto buffer = ferrox::test::sineBlock (1, blockSize, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (proc.getFirstStage (1).load.wdf.a, firstBefore);
    EXPECT_EQ (proc.getSecondStage (1).load.wdf.a, secondBefore);
    EXPECT_NE (proc.getFirstStage (0).load.wdf.a, usedBefore);
}

TEST (Hollis, PrepareEndsForABlockSizeOfZeroAndSettlesToNearSilence)
{
    Hollis proc;
    proc.prepareProcessing (48000.0, 0);
    EXPECT_LT (idlePeak (proc, 4), 1.0e-2f);

    proc.prepareProcessing (96000.0, blockSize);
    EXPECT_LT (idlePeak (proc, 4), 1.0e-2f);
}

TEST (Hollis, BadBlockComesOutSilentAndTheCircuitsRecoverQuietly)
{
    Hollis proc;
    proc.prepareProcessing (48000.0, blockSize);
    const auto settled = idlePeak (proc, 20);

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto buffer = ferrox::test::sineBlock (2, blockSize, 0.5f);
        buffer.setSample (1, 100, bad);
        EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (buffer); }), 0);
        EXPECT_EQ (peakOf (buffer), 0.0f) << "the bad block is silenced";

        EXPECT_TRUE (proc.isRecovering());

        // Zeroed coupling capacitors would recharge through the output at
        // several times full scale; rebuilt, precharged and settled while
        // muted, the circuits keep the following second quiet and finite.
        float peak = 0.0f;
        for (int b = 0; b < 94; ++b)
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            proc.processAudio (silence);
            peak = juce::jmax (peak, peakOf (silence));
        }
        EXPECT_FALSE (proc.isRecovering());
        EXPECT_LT (peak, 1.0e-3f) << "recovery transient";

        // Neither channel kept the NaN: both play on, without the guard silencing them.
        auto tone = ferrox::test::sineBlock (2, blockSize, 0.1f);
        proc.processAudio (tone);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_GT (tone.getMagnitude (ch, 0, blockSize), 1.0e-3f) << "channel " << ch;
            for (int n = 0; n < blockSize; ++n)
                ASSERT_TRUE (std::isfinite (tone.getSample (ch, n)));
        }
    }
    EXPECT_LT (settled, 1.0e-2f);
}
} // namespace
