/*
 * Checks the Muff Drive processor through its public interface: parameter layout, value mappings,
 * output sign and level, muting on a stage change, solver step count and per-channel state. Tests
 * that need sound or mapped values build a fresh processor, set parameters in their own units and
 * then call prepareProcessing. playSine feeds fixed-size blocks through processAudio, which works
 * in place, and gathers channel 0 for the tests that judge the output. The stage-change test
 * differs in that it alters the count after prepare and follows the following callbacks one by
 * one.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/BigMuffDrive.h>
#include <thrum/processors/drive/HighQualityOption.h>

#include <dsp/SineFit.h>
#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>

namespace
{
using ferrox::test::setParameter;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// Keeps the processor's own parameter order, and the array comparison in the caller is
// order-sensitive, so reordering parameters fails the layout test just as renaming one does.
// Parameters without an ID are skipped.
juce::StringArray parameterIDs (BaseProcessor& proc)
{
    juce::StringArray ids;
    for (auto* p : proc.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->getParameterID());
    return ids;
}

/** Plays a sine through the processor in blocks; returns channel 0. */
std::vector<float> playSine (BaseProcessor& proc, int numChannels, int numBlocks, float amplitude = 0.3f, double freqHz = 220.0)
{
    // The frequency is passed in cycles per sample, 220 / 48000 = 0.00458 by default. The sine is
    // made in one piece and then cut, so its phase runs on across block borders.
    const auto x = ferrox::test::makeSine (numBlocks * blockSize, freqHz / fs, amplitude);
    std::vector<float> y;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        // Every channel is refilled for each block because processAudio has overwritten the buffer
        // with the previous output.
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, x.data() + b * blockSize, blockSize);
        proc.processAudio (block);
        y.insert (y.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return y;
}

TEST (BigMuffDrive, LayoutIdentityAndOptions)
{
    BigMuffDrive proc;
    EXPECT_EQ (proc.getName(), "Muff Drive");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (parameterIDs (proc), (juce::StringArray { "on_off", "sustain", "harmonics", "smoothing", "level", "n_stages", "high_q" }));

    auto* stages = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("n_stages"));
    ASSERT_NE (stages, nullptr);
    EXPECT_EQ (stages->getName (100), "");
    EXPECT_EQ (stages->choices, (juce::StringArray { "1 Stage", "2 Stages", "3 Stages", "4 Stages" }));
    // The default is a choice index, not a count: index 1 is "2 Stages".
    EXPECT_EQ (stages->getIndex(), 1);

    EXPECT_EQ (proc.getVTS().getParameter ("high_q")->getValue(), 0.0f);
    EXPECT_EQ (proc.getPopupMenuParams(), juce::StringArray { "high_q" });

    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff7c7c7cu); // dark grey brightened by 0.3, hue rotated by 0.2
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffff2121u); // red brightened by 0.15
    EXPECT_EQ (proc.getUIOptions().description, "Fuzz effect based on the drive stage from the Electro-Harmonix Big Muff Pi.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
}

TEST (BigMuffDrive, HarmonicsCornerAndSmoothingCapacitanceFollowTheirMappings)
{
    struct Case
    {
        float harmonics, cutoffHz, smoothing, picofarads;
    };
    // Both ends and the middle of each control are pinned. The harmonics middle is 1200 Hz, far
    // below the halfway point of 500 to 22000 Hz, so a linear mapping would fail; smoothing moves
    // 200 pF either way from 470 pF.
    for (const auto& c : { Case { 0.0f, 500.0f, -1.0f, 270.0f }, Case { 0.5f, 1200.0f, 0.0f, 470.0f }, Case { 1.0f, 22000.0f, 1.0f, 670.0f } })
    {
        BigMuffDrive proc;
        setParameter (proc, "harmonics", c.harmonics);
        setParameter (proc, "smoothing", c.smoothing);
        proc.prepareProcessing (fs, blockSize);
        // The tolerance is relative, 0.05 Hz at 500 Hz and 2.2 Hz at 22 kHz, because float
        // precision shrinks as the value grows.
        EXPECT_NEAR (proc.getCutoffHz(), c.cutoffHz, c.cutoffHz * 1.0e-4f) << c.harmonics;
        EXPECT_NEAR (proc.getFeedbackCapacitance() * 1.0e12f, c.picofarads, 0.01f) << c.smoothing;
    }
}

/** The output gain is the level law, negated for an odd number of inverting stages; the bottom of the range is exact silence. */
TEST (BigMuffDrive, LevelLawAndSignByStageCount)
{
    struct Case
    {
        float level, dB;
    };
    for (int stageIndex = 0; stageIndex < 4; ++stageIndex)
        for (const auto& c : { Case { 0.0f, -60.0f }, Case { 0.5f, -9.0f }, Case { 1.0f, 0.0f } })
        {
            BigMuffDrive proc;
            setParameter (proc, "n_stages", (float) stageIndex);
            setParameter (proc, "level", c.level);
            proc.prepareProcessing (fs, blockSize);
            // At level 0.5 this gives 10^(-9/20) = 0.3548, times 4.4668 = 1.585. The bottom of the
            // range is not the -60 dB that the formula would give but exactly 0.
            const auto magnitude = c.dB > -60.0f ? std::pow (10.0f, c.dB / 20.0f) * 4.4668365f : 0.0f;
            // Index 0 is one stage, an odd count, so even indices expect the negative gain.
            const auto expected = stageIndex % 2 == 0 ? -magnitude : magnitude;
            EXPECT_NEAR (proc.getTargetOutputGain(), expected, 1.0e-4f) << stageIndex + 1 << " stages, level " << c.level;
        }

    // Full sustain and a full-scale sine drive the stages hard, so exact zeros from the first
    // sample on can come only from the output gain, with no ramp down from an audible level.
    BigMuffDrive proc;
    setParameter (proc, "level", 0.0f);
    setParameter (proc, "sustain", 1.0f);
    proc.prepareProcessing (fs, blockSize);
    for (auto y : playSine (proc, 2, 8, 1.0f))
        ASSERT_EQ (y, 0.0f);
}

/** Every stage inverts; the negated output gain of odd counts makes the output follow the input's polarity whatever the count. */
TEST (BigMuffDrive, OutputKeepsTheInputPolarityForEveryStageCount)
{
    for (int stageIndex = 0; stageIndex < 4; ++stageIndex)
    {
        BigMuffDrive proc;
        setParameter (proc, "n_stages", (float) stageIndex);
        setParameter (proc, "harmonics", 1.0f);
        setParameter (proc, "sustain", 0.0f);
        proc.prepareProcessing (fs, blockSize);
        const auto y = playSine (proc, 1, 40, 0.005f, 60.0);
        const auto x = ferrox::test::makeSine (40 * blockSize, 60.0 / fs, 0.005);
        double correlation = 0.0;
        // The first 20 blocks, about 213 ms, are left out so that the start-up does not weigh on
        // the sum. Only the sign of the correlation matters: it is positive when output and input
        // move together.
        for (size_t n = 20 * blockSize; n < y.size(); ++n)
            correlation += (double) x[n] * y[n];
        EXPECT_GT (correlation, 0.0) << stageIndex + 1 << " stages";
    }
}

/**
    A stage change starts exactly one warm-up, spread over the next callbacks
    (muted, allocating nothing); the block that completes it plays the new
    count. The settling time passes through the stages in silence, a share of
    it per callback in proportion to the callback's length, so the mute lasts
    the same host time at every rate.
*/
TEST (BigMuffDrive, StageChangeRunsOneSpreadWarmUpWithoutAllocating)
{
    struct Case
    {
        double rate;
        int blockSize;
    };
    // Eight times the rate with eight times the block length keeps a callback at 10.67 ms, so the
    // number of muted callbacks can be compared directly between the two cases.
    for (const auto [rate, rateBlockSize] : { Case { fs, blockSize }, Case { 8.0 * fs, 8 * blockSize } })
    {
        SCOPED_TRACE (rate);
        BigMuffDrive proc;
        proc.prepareProcessing (rate, rateBlockSize);
        // The warm-up made by prepare is counted too, so the stage change below has to bring the
        // counter to exactly 2.
        EXPECT_EQ (proc.getNumWarmUps(), 1);
        EXPECT_EQ (proc.getNumStages(), 2);

        setParameter (proc, "n_stages", 3.0f);
        juce::AudioBuffer<float> block (2, rateBlockSize);
        int mutedBlocks = 0;
        for (int b = 0; b < 12; ++b)
        {
            // The factor fs / rate slows the phase step at the higher rate, which keeps the tone
            // at the same pitch in host time.
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < rateBlockSize; ++n)
                    block.setSample (ch, n, 0.3f * std::sin (0.05f * (float) (b * rateBlockSize + n) * (float) (fs / rate)));
            EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (block); }), 0);
            // The new count is reported from the first callback on, while the output is still
            // muted.
            EXPECT_EQ (proc.getNumStages(), 4);
            if (block.getMagnitude (0, rateBlockSize) == 0.0f)
            {
                EXPECT_TRUE (proc.isWarmingUp());
                // The post-increment compares the number of muted blocks so far with the block
                // index. Had block 0 sounded and block 1 been mute, 0 would be compared with 1 and
                // fail.
                EXPECT_EQ (mutedBlocks++, b) << "muted blocks come first";
            }
        }
        EXPECT_FALSE (proc.isWarmingUp());
        EXPECT_EQ (proc.getNumWarmUps(), 2);
        using Spread = ferrox::processors::SpreadWarmUp;
        const auto perCallback = Spread::samplesPerCallback * (rateBlockSize / ferrox::processors::warmUpBlockSize);
        // The division rounds up to whole callbacks, and one is taken off because the callback
        // that finishes the warm-up already plays. A total of 10 samples at 4 per callback would
        // need 3 callbacks, 2 of them mute.
        EXPECT_EQ (mutedBlocks, (BigMuffDrive::stageChangeWarmUpSamples (rate) + perCallback - 1) / perCallback - 1);
        EXPECT_EQ (mutedBlocks, (BigMuffDrive::stageChangeWarmUpSamples (fs) + Spread::samplesPerCallback - 1) / Spread::samplesPerCallback - 1)
            << "the same host time muted as at 48 kHz";

        // A block size of 0 still ends the warm-up in prepare.
        setParameter (proc, "n_stages", 0.0f);
        proc.prepareProcessing (rate, 0);
        EXPECT_EQ (proc.getNumWarmUps(), 3);
        EXPECT_EQ (proc.getNumStages(), 1);
        EXPECT_FALSE (proc.isWarmingUp());
    }
}

/** "High Quality" changes the number of Newton steps only: the converged solutions agree. */
TEST (BigMuffDrive, HighQualityOnlyDoublesTheNewtonSteps)
{
    BigMuffDrive normal, high;
    setParameter (high, "high_q", 1.0f);
    EXPECT_EQ (normal.getNumIterations(), 4);
    EXPECT_EQ (high.getNumIterations(), 8);
    normal.prepareProcessing (fs, blockSize);
    high.prepareProcessing (fs, blockSize);

    const auto a = playSine (normal, 2, 10);
    const auto b = playSine (high, 2, 10);
    // The error is measured as energy relative to the signal: 1.0e-4 corresponds to an RMS
    // difference of 1 percent. The check on energy makes sure that there is a real signal to
    // divide by.
    double difference = 0.0, energy = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
    {
        difference += juce::square ((double) a[n] - b[n]);
        energy += juce::square ((double) b[n]);
    }
    EXPECT_GT (energy, 1.0);
    EXPECT_LT (difference / energy, 1.0e-4);
}

TEST (BigMuffDrive, MonoBlockTouchesChannelZeroOnly)
{
    BigMuffDrive proc;
    // Index 3 selects all four stages, so the loop below can expect a changed channel 0 state in
    // each of them.
    setParameter (proc, "n_stages", 3.0f);
    proc.prepareProcessing (fs, blockSize);
    // The stages are copied by value; references would follow the processing and make the
    // comparison meaningless.
    std::vector<ferrox::drive::muff::ClippingStage> before;
    for (int i = 0; i < BigMuffDrive::maxNumStages; ++i)
        before.push_back (proc.getStage (i));

    playSine (proc, 1, 2);
    for (int i = 0; i < BigMuffDrive::maxNumStages; ++i)
    {
        SCOPED_TRACE (i);
        const auto& stage = proc.getStage (i);
        // The changed channel 0 state proves that the stage ran, without which the untouched
        // channel 1 values would say nothing.
        EXPECT_NE (stage.s[0], before[(size_t) i].s[0]);
        EXPECT_EQ (stage.v[1], before[(size_t) i].v[1]);
        EXPECT_EQ (stage.s[1], before[(size_t) i].s[1]);
        EXPECT_EQ (stage.coupling[1].z, before[(size_t) i].coupling[1].z);
    }
}
} // namespace
