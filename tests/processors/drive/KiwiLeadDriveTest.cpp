/*
 * Tests the triode drive with one, two or three stages in use. A helper builds a seeded processor,
 * sets its controls and prepares it; sine or silent blocks then go through processAudio, and the
 * tests look at tone amplitude, block peaks or the wave stored in a single stage. Sine blocks
 * share a running phase, so consecutive calls form one unbroken tone. The gain laws, the treble
 * shelf and the triode set-up are also tested on their own, without the processor.
 */
#include <complex>
#include <gtest/gtest.h>

#include <thrum/processors/drive/KiwiLeadDrive.h>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// drive is the normalised value, while stagesIndex counts from 0: index 2 is "3 Stages" and is
// converted to the normalised 1.0.
void setParameters (BaseProcessor& proc, float drive, int stagesIndex)
{
    proc.getVTS().getParameter ("drive")->setValueNotifyingHost (drive);
    auto* stages = proc.getVTS().getParameter ("n_stages");
    stages->setValueNotifyingHost (stages->convertTo0to1 ((float) stagesIndex));
}

std::unique_ptr<KiwiLeadDrive> preparedDrive (float drive, int stagesIndex)
{
    auto proc = std::make_unique<KiwiLeadDrive>();
    // The seed is fixed before the prepare, so the warm-up noise is the same in each run of the
    // tests.
    proc->setWarmUpNoiseSeed (5);
    setParameters (*proc, drive, stagesIndex);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

void fillSine (juce::AudioBuffer<float>& buffer, float amp, int& phase)
{
    // phase belongs to the caller and advances once per sample, not per channel. The channels stay
    // identical and the next block continues without a jump.
    for (int n = 0; n < buffer.getNumSamples(); ++n, ++phase)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, n, amp * (float) std::sin (twoPi * 1000.0 * phase / fs));
}

/** Amplitude of the 1 kHz component of the processor's output for a sine of amp, after settling. */
double toneAmplitude (KiwiLeadDrive& proc, float amp, int settleBlocks = 30, int measureBlocks = 20)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    int phase = 0;
    std::complex<double> sum {};
    for (int b = 0; b < settleBlocks + measureBlocks; ++b)
    {
        // fillSine moves phase on, so the block's starting point is kept for the correlation
        // below.
        const auto start = phase;
        fillSine (buffer, amp, phase);
        proc.processAudio (buffer);
        // The tone is correlated with a rotating phasor. Twenty blocks of 480 samples are 200
        // whole cycles, so DC and harmonics cancel out of the sum.
        if (b >= settleBlocks)
            for (int n = 0; n < blockSize; ++n)
                sum += (double) buffer.getSample (0, n) * std::polar (1.0, -twoPi * 1000.0 * (start + n) / fs);
    }
    // A real sine puts half its amplitude at the positive frequency, hence the factor 2 over the
    // 9600 samples summed.
    return 2.0 * std::abs (sum) / (double) (blockSize * measureBlocks);
}

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

/** |H (e^jw)| of a second-order section. */
double magnitude (const KiwiLeadDrive::TrebleShelf& f, double freqHz)
{
    const auto z1 = std::polar (1.0, -twoPi * freqHz / fs);
    const auto z2 = z1 * z1;
    // The leading denominator coefficient is taken as 1 and not stored in the shelf, so the
    // formula holds only for normalised coefficients.
    return std::abs (((double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z2) / (1.0 + (double) f.a1 * z1 + (double) f.a2 * z2));
}
} // namespace

TEST (KiwiLeadDrive, IdentityAndGainLaws)
{
    KiwiLeadDrive proc;
    EXPECT_EQ (proc.getName(), "Rirovuzur Izuvi");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffee4266u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xff21ffffu);
    auto* stages = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("n_stages"));
    ASSERT_NE (stages, nullptr);
    EXPECT_EQ (stages->getName (64), "# Stages");
    EXPECT_EQ (stages->choices, juce::StringArray ({ "1 Stage", "2 Stages", "3 Stages" }));
    EXPECT_EQ (stages->getIndex(), 1);

    EXPECT_FLOAT_EQ (KiwiLeadDrive::inputGainDecibels (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (KiwiLeadDrive::inputGainDecibels (1.0f), 9.0f);
    struct Case { int stages; float atZero, atOne; };
    // Here stages is the actual number, 1 to 3, not the zero-based index that setParameters takes.
    for (const auto& c : { Case { 1, 0.0f, -3.0f }, Case { 2, 0.0f, -4.0f }, Case { 3, -1.0f, -6.0f } })
    {
        EXPECT_FLOAT_EQ (KiwiLeadDrive::outputGainDecibels (0.0f, c.stages), c.atZero) << c.stages;
        EXPECT_FLOAT_EQ (KiwiLeadDrive::outputGainDecibels (1.0f, c.stages), c.atOne) << c.stages;
    }
}

TEST (KiwiLeadDrive, ShelfIsUnityAtDcAndEighteenDecibelsUpHigh)
{
    KiwiLeadDrive::TrebleShelf shelf;
    shelf.design ((float) fs);
    EXPECT_NEAR (decibels (magnitude (shelf, 0.0)), 0.0, 1.0e-3);
    EXPECT_NEAR (decibels (magnitude (shelf, 1200.0)), 9.0, 0.01) << "pre-warped: half the shelf at its centre";
    EXPECT_NEAR (decibels (magnitude (shelf, 20000.0)), 18.0, 0.1);
}

TEST (KiwiLeadDrive, SmallSignalDriveRatiosFollowTheGainLaws)
{
    // drive 0 -> 1: +9 dB in front, and the make-up falls by 3, 4 and 5 dB.
    const double expected[3] { 6.0, 5.0, 4.0 };
    const float amps[3] { 2.0e-3f, 2.0e-3f, 1.0e-3f }; // the three-stage path gains most: keep it linear
    for (int k = 0; k < 3; ++k)
    {
        // 9 dB is a factor of 2.818, so 2.0e-3 becomes 5.64e-3 at drive 0. With equal levels in
        // the triodes, their curvature drops out of the ratio.
        const auto amp0 = amps[k] * std::pow (10.0f, 9.0f / 20.0f); // the same level into the first stage
        // Each measurement gets a freshly prepared processor, so no state carries over, and both
        // outputs are divided by their own input amplitude.
        const auto ratio = (toneAmplitude (*preparedDrive (1.0f, k), amps[k]) / amps[k]) / (toneAmplitude (*preparedDrive (0.0f, k), amp0) / amp0);
        EXPECT_NEAR (decibels (ratio), expected[k], 0.1) << k + 1 << " stages";
    }
}

TEST (KiwiLeadDrive, TriodeSetUpEvaluatesTheGridPortWithTheLawItHolds)
{
    ferrox::drive::KiwiLeadStage stage;
    stage.prepare ((float) fs);
    // Resistance and scaled conductance move together: 612.93 x 4.03796 and, after the second
    // prepare, 1000 x 2.475 both give 2475. A change to one without the other breaks the grid
    // port.
    EXPECT_NEAR (stage.triode.gk.wdf.R, 612.93f, 0.01f) << "first prepare: the construction law";
    EXPECT_NEAR (stage.triode.gk.scaledConductance, 4.03796f, 1.0e-4f);
    EXPECT_NEAR (stage.triode.pk.plateCoefficient, 0.0328125f, 1.0e-7f);
    EXPECT_NEAR (stage.triode.pk.cathodeCurrentScale, 12600.0f, 0.01f);
    // A capacitor's port resistance is 1 / (2 fs C), so 1.3 pF at 48 kHz gives about 8.01 megohms.
    // It depends on the rate and has to be set in each prepare.
    EXPECT_FLOAT_EQ (stage.triode.cgk.wdf.R, 1.0f / (2.0f * (float) fs * 1.3e-12f));
    EXPECT_FLOAT_EQ (stage.triode.cgp.wdf.R, 1.0f / (2.0f * (float) fs * 2.4e-15f));
    EXPECT_FLOAT_EQ (stage.triode.cpk.wdf.R, 1.0f / (2.0f * (float) fs * 9.0e-15f));

    // The second prepare is part of the test: the grid values depend on whether the stage has been
    // prepared before, so this has to be the same object.
    stage.prepare ((float) fs);
    EXPECT_NEAR (stage.triode.gk.wdf.R, 1000.0f, 0.01f) << "later prepares: this drive's law";
    EXPECT_NEAR (stage.triode.gk.scaledConductance, 2.475f, 1.0e-4f);

    // Processing never re-evaluates it.
    for (int n = 0; n < 4800; ++n)
        stage.processSample (0.5f * std::sin (0.1f * (float) n));
    EXPECT_NEAR (stage.triode.gk.wdf.R, 1000.0f, 0.01f);
}

TEST (KiwiLeadDrive, IdleStagesKeepTheirStateAndResumeWithoutAClick)
{
    auto proc = preparedDrive (0.5f, 0);
    // The first index is the channel and the second the stage, both from 0. The value is taken
    // after the prepare, so it already includes the warm-up.
    const auto idleState = proc->getStage (0, 2).coupling.wdf.a;
    juce::AudioBuffer<float> buffer (2, blockSize);
    int phase = 0;
    for (int b = 0; b < 20; ++b)
    {
        fillSine (buffer, 0.3f, phase);
        proc->processAudio (buffer);
    }
    // Exact equality: one processed sample in the unused stage would be expected to move its
    // coupling capacitor's wave.
    EXPECT_EQ (proc->getStage (0, 2).coupling.wdf.a, idleState) << "stage 3 sat idle, its warm-up state kept";

    // The stage count changes with no new prepare, so the third stage resumes from the state it
    // has kept.
    setParameters (*proc, 0.5f, 2);
    float steady = 0.0f;
    fillSine (buffer, 0.3f, phase);
    proc->processAudio (buffer);
    const auto first = buffer.getMagnitude (0, 0, blockSize);
    for (int b = 0; b < 20; ++b)
    {
        fillSine (buffer, 0.3f, phase);
        proc->processAudio (buffer);
        // The highest peak of the 20 later blocks is the reference, so a slow drift in level does
        // not make the first block look loud.
        steady = std::max (steady, buffer.getMagnitude (0, 0, blockSize));
    }
    EXPECT_LT (first, 1.5f * steady) << "no thump beyond the new level";
}

TEST (KiwiLeadDrive, SilenceAfterPrepareIsNearSilenceFromTheFirstBlock)
{
    // What is left after the settling and the warm-up is the tail of the
    // stages' 5 Hz high-passes: below -40 dBFS at full drive, and falling.
    for (const auto k : { 0, 1, 2 })
    {
        auto proc = preparedDrive (1.0f, k);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        proc->processAudio (silence);
        const auto first = silence.getMagnitude (0, blockSize);
        EXPECT_LT (first, 1.0e-2f) << k + 1 << " stages";
        for (int b = 0; b < 5; ++b)
        {
            // Processing writes in place, so the input has to be cleared again or the last output
            // would be fed back in.
            silence.clear();
            proc->processAudio (silence);
        }
        // The five extra blocks last 50 ms. A single first-order 5 Hz high-pass has a time
        // constant of 32 ms and would fall to about 0.21, inside the limit of half. The comparison
        // is strict, so a first block of exact zeros would fail it.
        EXPECT_LT (silence.getMagnitude (0, blockSize), 0.5f * first) << k + 1 << " stages";
    }
}

TEST (KiwiLeadDrive, PrepareEndsForEveryBlockSizeAndMonoRunsOneChannel)
{
    // The prepared size only has to let the prepare finish; the block processed afterwards is a
    // single sample, the shortest a host can send.
    for (const auto size : { 0, 1, 6000 })
    {
        KiwiLeadDrive proc;
        proc.prepareProcessing (fs, size);
        juce::AudioBuffer<float> block (2, 1);
        block.clear();
        proc.processAudio (block);
        EXPECT_LT (block.getMagnitude (0, 1), 1.0e-2f) << size;
    }

    auto proc = preparedDrive (0.5f, 1);
    const auto second = proc->getStage (1, 0).coupling.wdf.a;
    juce::AudioBuffer<float> mono (1, blockSize);
    int phase = 0;
    fillSine (mono, 0.3f, phase);
    proc->processAudio (mono);
    // The first stage of channel 1 must hold its wave exactly, as a mono block has no samples for
    // it.
    EXPECT_EQ (proc->getStage (1, 0).coupling.wdf.a, second);
}
