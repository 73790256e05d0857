#include <complex>
#include <gtest/gtest.h>

#include <thrum/processors/drive/KiwiBassDrive.h>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

void setParameters (BaseProcessor& proc, float drive, int stagesIndex)
{
    proc.getVTS().getParameter ("drive")->setValueNotifyingHost (drive);
    auto* stages = proc.getVTS().getParameter ("stages");
    stages->setValueNotifyingHost (stages->convertTo0to1 ((float) stagesIndex));
}

std::unique_ptr<KiwiBassDrive> preparedDrive (float drive, int stagesIndex)
{
    auto proc = std::make_unique<KiwiBassDrive>();
    proc->setWarmUpNoiseSeed (11);
    setParameters (*proc, drive, stagesIndex);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

/** Fills a stereo block with amp sin (2 pi 1 kHz t), continuing at phase. */
void fillSine (juce::AudioBuffer<float>& buffer, float amp, int& phase)
{
    for (int n = 0; n < buffer.getNumSamples(); ++n, ++phase)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, n, amp * (float) std::sin (twoPi * 1000.0 * phase / fs));
}

/** Complex 1 kHz component (amplitude and phase) of whatever process does to a sine of amp, after settling. */
template <typename Process>
std::complex<double> toneResponse (float amp, Process&& process, int settleBlocks = 30, int measureBlocks = 20)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    int phase = 0;
    std::complex<double> sum {};
    for (int b = 0; b < settleBlocks + measureBlocks; ++b)
    {
        const auto start = phase;
        fillSine (buffer, amp, phase);
        process (buffer);
        if (b >= settleBlocks)
            for (int n = 0; n < blockSize; ++n)
                sum += (double) buffer.getSample (0, n) * std::polar (1.0, -twoPi * 1000.0 * (start + n) / fs);
    }
    return 2.0 * sum / std::complex<double> (0.0, -1.0) / (double) (blockSize * measureBlocks);
}

std::complex<double> processorResponse (float drive, int stagesIndex, float amp)
{
    auto proc = preparedDrive (drive, stagesIndex);
    return toneResponse (amp, [&] (juce::AudioBuffer<float>& b) { proc->processAudio (b); }, 100);
}

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

TEST (KiwiBassDrive, IdentityAndGainLaws)
{
    KiwiBassDrive proc;
    EXPECT_EQ (proc.getName(), "Zode Vuzi Duzur");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffd4d400u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xff21ffffu);
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
    auto* stages = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("stages"));
    ASSERT_NE (stages, nullptr);
    EXPECT_EQ (stages->choices, juce::StringArray ({ "1 Stage", "2 Stages", "3 Stages" }));
    EXPECT_EQ (stages->getIndex(), 2);
    EXPECT_FLOAT_EQ (proc.getVTS().getParameter ("drive")->getValue(), 0.5f);

    struct Case { float drive, inputGain, outputGains[3]; };
    for (const auto& c : { Case { 0.0f, 0.0316228f, { 1.0565955f, -0.0529552f, 0.0066509f } },
                           Case { 0.5f, 0.1258925f, { 0.2654048f, -0.0187892f, 0.0047085f } },
                           Case { 1.0f, 0.5011872f, { 1.0f / 15.0f, -0.1f / 15.0f, 0.05f / 15.0f } } })
    {
        EXPECT_NEAR (std::pow (10.0f, KiwiBassDrive::inputGainDecibels (c.drive) / 20.0f), c.inputGain, 1.0e-6f) << c.drive;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (KiwiBassDrive::outputGain (c.drive, k), c.outputGains[k], 1.0e-6f) << c.drive << ", configuration " << k;
    }
}

TEST (KiwiBassDrive, OutputMatchesTheGainTableTimesTheMeasuredNetworkGain)
{
    // The network alone, linear at a small input: each configuration's gain
    // measured on fresh stages, then the processor at that configuration
    // must give input gain x network gain x output gain x the fixed level
    // trim (the 30 Hz high-pass
    // is transparent at 1 kHz to a few thousandths of a dB).
    constexpr float amp = 2.0e-3f;
    struct Network
    {
        ferrox::drive::KiwiBassInputStage input;
        ferrox::drive::KiwiBassSplitLoadStage split;
        ferrox::drive::KiwiBassOutputStage plateSide, cathodeSide;
    };
    for (int k = 0; k < 3; ++k)
    {
        auto network = std::make_unique<Network>();
        for (auto* stage : { &network->plateSide, &network->cathodeSide })
            stage->prepare ((float) fs);
        network->input.prepare ((float) fs);
        network->split.prepare ((float) fs);
        const auto networkGain = toneResponse (amp, [&] (juce::AudioBuffer<float>& b) {
                                     auto* x = b.getWritePointer (0);
                                     for (int n = 0; n < b.getNumSamples(); ++n)
                                     {
                                         const auto v = k == 0 ? x[n] : network->input.processSample (k == 2 ? 0.5f * x[n] : x[n]);
                                         network->split.processSample (v);
                                         x[n] = k < 2 ? network->split.plateOutput()
                                                      : network->plateSide.processSample (network->split.plateOutput())
                                                            - network->cathodeSide.processSample (network->split.cathodeOutput());
                                     }
                                 }, 100)
                                 / (double) amp;

        // drive 1: input gain 0.5 puts 1 mV on the tanh, far inside its linear part.
        const auto inputGain = std::pow (10.0, KiwiBassDrive::inputGainDecibels (1.0f) / 20.0);
        const auto measured = processorResponse (1.0f, k, amp / (float) inputGain) / (double) (amp / (float) inputGain);
        const auto trim = std::pow (10.0, KiwiBassDrive::levelTrimDecibels / 20.0);
        const auto predicted = inputGain * networkGain * (double) KiwiBassDrive::outputGain (1.0f, k) * trim;
        EXPECT_NEAR (decibels (std::abs (measured)), decibels (std::abs (predicted)), 0.05) << "configuration " << k;
        EXPECT_GT (std::real (measured * std::conj (predicted)), 0.0) << "same polarity, configuration " << k;
    }
}

TEST (KiwiBassDrive, SmallSignalDriveRatiosFollowTheGainLaws)
{
    // drive 0 -> 1: +24 dB in front, then the make-up falls by 24, 18 and 6 dB:
    // the one-stage output does not depend on drive at all.
    // The input at drive 0 is 24 dB larger, so that the network sees the same
    // small level at both ends and the ratio is the gains' alone.
    constexpr float amp = 4.0e-3f;
    const auto amp0 = amp * std::pow (10.0f, 24.0f / 20.0f);
    const double expected[3] { 0.0, 6.0, 18.0 };
    for (int k = 0; k < 3; ++k)
    {
        const auto ratio = (std::abs (processorResponse (1.0f, k, amp)) / amp) / (std::abs (processorResponse (0.0f, k, amp0)) / amp0);
        EXPECT_NEAR (decibels (ratio), expected[k], 0.1) << "configuration " << k;
    }
}

TEST (KiwiBassDrive, IdleStagesKeepTheirStateAndResumeWithoutAClick)
{
    auto proc = preparedDrive (0.5f, 2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int phase = 0;
    float threeStagePeak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        fillSine (buffer, 0.5f, phase);
        proc->processAudio (buffer);
        threeStagePeak = buffer.getMagnitude (0, 0, blockSize);
    }

    // One stage: only the split-load stage runs; the others stand still.
    setParameters (*proc, 0.5f, 0);
    const auto inputState = proc->getInputStage (0).coupling.wdf.a;
    const auto outputState = proc->getPlateSideStage (0).coupling.wdf.a;
    const auto cathodeState = proc->getCathodeSideStage (1).triode.cgp.wdf.a;
    for (int b = 0; b < 20; ++b)
    {
        fillSine (buffer, 0.5f, phase);
        proc->processAudio (buffer);
    }
    EXPECT_EQ (proc->getInputStage (0).coupling.wdf.a, inputState);
    EXPECT_EQ (proc->getPlateSideStage (0).coupling.wdf.a, outputState);
    EXPECT_EQ (proc->getCathodeSideStage (1).triode.cgp.wdf.a, cathodeState);

    // Back to three: the kept bias points resume, so the first block is no louder than the steady level.
    setParameters (*proc, 0.5f, 2);
    fillSine (buffer, 0.5f, phase);
    proc->processAudio (buffer);
    EXPECT_LT (buffer.getMagnitude (0, 0, blockSize), 1.5f * threeStagePeak);
    EXPECT_NE (proc->getInputStage (0).coupling.wdf.a, inputState);
}

TEST (KiwiBassDrive, SilenceAfterPrepareIsNearSilenceFromTheFirstBlock)
{
    // The warm-up runs the whole network, so at "2 Stages" and "3 Stages" the
    // first block holds only the warm-up's residue. "1 Stage" feeds the
    // split-load stage the clipper's 0 V instead of the input stage's resting
    // output it was warmed up with: a small step that its 22 nF couplings
    // shed within a few blocks while the make-up fades in.
    const float firstBlockBound[3] { 0.1f, 5.0e-3f, 2.0e-3f };
    for (const auto k : { 0, 1, 2 })
    {
        auto proc = preparedDrive (1.0f, k);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        proc->processAudio (silence);
        EXPECT_LT (silence.getMagnitude (0, blockSize), firstBlockBound[k]) << "configuration " << k;
        for (int b = 0; b < 10; ++b)
        {
            silence.clear();
            proc->processAudio (silence);
        }
        EXPECT_LT (silence.getMagnitude (0, blockSize), 1.0e-3f) << "configuration " << k << ", 0.1 s on";
    }
}

TEST (KiwiBassDrive, SeededWarmUpIsExactAndAnyBlockSizeEnds)
{
    // The same seed gives the same warm-up and so the same output, sample for sample.
    auto a = preparedDrive (0.7f, 2);
    auto b = preparedDrive (0.7f, 2);
    juce::AudioBuffer<float> x (2, blockSize), y (2, blockSize);
    int phaseA = 0, phaseB = 0;
    fillSine (x, 0.2f, phaseA);
    fillSine (y, 0.2f, phaseB);
    a->processAudio (x);
    b->processAudio (y);
    for (int n = 0; n < blockSize; ++n)
        ASSERT_EQ (x.getSample (0, n), y.getSample (0, n)) << n;

    // A block size of 0 (and one past the warm-up's length) still finishes the prepare.
    for (const auto size : { 0, 6000 })
    {
        KiwiBassDrive proc;
        proc.prepareProcessing (fs, size);
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        proc.processAudio (block);
        EXPECT_LT (block.getMagnitude (0, 256), 2.0e-3f) << size;
    }
}

TEST (KiwiBassDrive, MonoBlockRunsOnlyTheFirstChannelsStages)
{
    auto proc = preparedDrive (0.5f, 2);
    const auto before = proc->getSplitLoadStage (1).plateCoupling.wdf.a;
    juce::AudioBuffer<float> mono (1, blockSize);
    int phase = 0;
    fillSine (mono, 0.3f, phase);
    const auto channel0Before = proc->getSplitLoadStage (0).plateCoupling.wdf.a;
    proc->processAudio (mono);
    EXPECT_EQ (proc->getSplitLoadStage (1).plateCoupling.wdf.a, before);
    EXPECT_NE (proc->getSplitLoadStage (0).plateCoupling.wdf.a, channel0Before);
}
