#include <complex>
#include <gtest/gtest.h>

#include <thrum/processors/drive/TrumbleDrive.h>

#include "SteadyToneLevel.h"

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;

void setParameters (BaseProcessor& proc, float drive, float level, int stagesIndex)
{
    proc.getVTS().getParameter ("drive")->setValueNotifyingHost (drive);
    proc.getVTS().getParameter ("level")->setValueNotifyingHost (level);
    auto* stages = proc.getVTS().getParameter ("stages");
    stages->setValueNotifyingHost (stages->convertTo0to1 ((float) stagesIndex));
}

/** Runs numBlocks blocks of a sine of amplitude amp at 1 kHz (both channels); returns the last block's channel 0. */
std::vector<float> runSine (TrumbleDrive& proc, float amp, int numBlocks, int& phase)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int n = 0; n < blockSize; ++n, ++phase)
            buffer.setSample (0, n, amp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / fs));
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        proc.processAudio (buffer);
    }
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

/** Amplitude of the 1 kHz component of the output after the fade-in, over numBlocks blocks. */
double steadyAmplitude (float drive, float level, int stagesIndex, float amp, int numBlocks = 10)
{
    TrumbleDrive proc;
    setParameters (proc, drive, level, stagesIndex);
    proc.prepareProcessing (fs, blockSize);
    int phase = 0;
    runSine (proc, amp, 50, phase); // past the 0.35 s fade-in

    std::complex<double> sum {};
    for (int b = 0; b < numBlocks; ++b)
    {
        const auto start = phase;
        const auto y = runSine (proc, amp, 1, phase);
        for (int n = 0; n < blockSize; ++n)
            sum += (double) y[(size_t) n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * 1000.0 * (start + n) / fs);
    }
    return 2.0 * std::abs (sum) / (blockSize * numBlocks);
}
} // namespace

TEST (TrumbleDrive, IdentityAndGainLaws)
{
    TrumbleDrive proc;
    EXPECT_EQ (proc.getName(), "Reruzor Ovada");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff0e4b95u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xfff48239u);
    auto* stages = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("stages"));
    ASSERT_NE (stages, nullptr);
    EXPECT_EQ (stages->choices, juce::StringArray ({ "1 Stage", "2 Stages", "3 Stages" }));
    EXPECT_EQ (stages->getIndex(), 0);

    EXPECT_FLOAT_EQ (TrumbleDrive::inputGainDecibels (0.0f), -30.0f);
    EXPECT_FLOAT_EQ (TrumbleDrive::inputGainDecibels (0.5f), -18.0f);
    EXPECT_FLOAT_EQ (TrumbleDrive::inputGainDecibels (1.0f), -6.0f);
    EXPECT_NEAR (TrumbleDrive::outputGainDecibels (0.5f, 0.5f, 1), -5.6597f, 1.0e-4f);
    EXPECT_NEAR (TrumbleDrive::outputGainDecibels (0.5f, 0.5f, 2), 0.3403f, 1.0e-4f);
    EXPECT_NEAR (TrumbleDrive::outputGainDecibels (0.5f, 0.5f, 3), 9.3403f, 1.0e-4f);
}

TEST (TrumbleDrive, LevelScalesTheOutputExactlyByItsLaw)
{
    const auto reference = steadyAmplitude (0.5f, 1.0f, 2, 0.3f);
    for (const auto level : { 0.0f, 0.25f, 0.5f, 0.9f })
    {
        const auto expectedDb = -45.0 * (1.0 - std::pow ((double) level, 0.25));
        EXPECT_NEAR (20.0 * std::log10 (steadyAmplitude (0.5f, level, 2, 0.3f) / reference), expectedDb, 0.01) << level;
    }
}

TEST (TrumbleDrive, SmallSignalGainRisesEighteenDecibelsFromDriveZeroToOne)
{
    // +24 dB in front of the stages, -6 dB of make-up after them. The input
    // stays small at drive 1, where the stages are still near linear.
    for (const auto stagesIndex : { 0, 1, 2 })
    {
        const auto ratio = steadyAmplitude (1.0f, 0.5f, stagesIndex, 0.01f, 40) / steadyAmplitude (0.0f, 0.5f, stagesIndex, 0.01f, 40);
        EXPECT_NEAR (20.0 * std::log10 (ratio), 18.0, 0.5) << stagesIndex + 1 << " stages";
    }
}

TEST (TrumbleDrive, SettledFromTheFirstBlockAndFadesInFromSilence)
{
    TrumbleDrive proc;
    setParameters (proc, 1.0f, 1.0f, 2);
    proc.prepareProcessing (fs, blockSize);

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    proc.processAudio (silence);
    // Full drive and level, three stages: nothing is left of the settle (-110 dBFS), no thump.
    EXPECT_LT (silence.getMagnitude (0, blockSize), 1.0e-5f) << "the stages reach their operating point in prepare";

    // Both gains ramp up from 0 over 0.35 s after construction: the level keeps rising over the first blocks.
    int phase = 0;
    const auto first = rms (runSine (proc, 0.01f, 1, phase));
    const auto second = rms (runSine (proc, 0.01f, 4, phase));
    const auto settled = rms (runSine (proc, 0.01f, 40, phase));
    EXPECT_LT (first, 0.5 * second);
    EXPECT_LT (second, settled);
}

TEST (TrumbleDrive, StageCountChangeResumesCleanly)
{
    TrumbleDrive proc;
    setParameters (proc, 0.5f, 0.5f, 2);
    proc.prepareProcessing (fs, blockSize);
    int phase = 0;
    runSine (proc, 0.3f, 50, phase);
    const auto threeStages = rms (runSine (proc, 0.3f, 5, phase));

    for (const auto stagesIndex : { 0, 1, 2 })
    {
        setParameters (proc, 0.5f, 0.5f, stagesIndex);
        // The stages that sat idle resume from their kept state: no thump beyond a few times the steady level.
        const auto resumed = runSine (proc, 0.3f, 1, phase);
        float peak = 0.0f;
        for (auto v : resumed)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_LT (peak, 4.0f * std::sqrt (2.0f) * (float) std::max (threeStages, rms (runSine (proc, 0.3f, 20, phase)))) << stagesIndex;
    }
}

TEST (TrumbleDrive, TriodeSetUpEvaluatesTheGridPortWithTheLawItHolds)
{
    // First set-up: the port still holds its construction law (about 306.5 Ohm);
    // every later one evaluates it with the law the first set (about 1619 Ohm).
    ferrox::drive::TrumbleDrive1WDF stage;
    stage.prepare (96000.0f);
    EXPECT_NEAR (stage.triode.gk.wdf.R, 306.5f, 0.1f);
    EXPECT_NEAR (stage.triode.gk.scaledConductance, 8014.4087f / stage.triode.gk.wdf.R, 1.0e-3f);
    EXPECT_NEAR (stage.triode.pk.plateCoefficient, 0.016472869f, 1.0e-8f);
    EXPECT_NEAR (stage.triode.pk.cathodeCurrentScale, 1516.5032f, 1.0e-2f);
    EXPECT_NEAR (stage.gridCap.wdf.R, 1.0f / (2.0f * 96000.0f * 390.0e-12f), 1.0f) << "every capacitor at the prepared rate";

    stage.prepare (96000.0f);
    EXPECT_NEAR (stage.triode.gk.wdf.R, 1619.0f, 1.0f);
}

TEST (TrumbleDrive, PrepareWithABlockSizeOfZeroStillWarmsUp)
{
    TrumbleDrive proc;
    proc.prepareProcessing (44100.0, 0);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    proc.processAudio (block);
    // The warm-up always runs three stages; at their operating point they
    // leave the high-pass no step worth the name for one stage after it.
    EXPECT_LT (block.getMagnitude (0, 256), 1.0e-4f);
    for (int b = 0; b < 4; ++b)
    {
        block.clear();
        proc.processAudio (block);
    }
    EXPECT_LT (block.getMagnitude (0, 256), 1.0e-3f);
}

TEST (TrumbleDrive, SoundsTheSameAtEveryRateWithEveryStageCount)
{
    // A quiet 1 kHz tone, where the stages are near linear: the same level
    // from 1x to 16x with one, two or three stages, within what the tube
    // ports' one-sample answers still leave (0.07 dB a stage). Stages 2 and 3
    // cut it by 12.9 dB each at 44.1 kHz and by 0.3 dB at 768 kHz while their
    // grid port was matched at a conducting grid.
    for (const auto stagesIndex : { 0, 1, 2 })
    {
        const auto levelAt = [stagesIndex] (double rate) {
            TrumbleDrive proc;
            setParameters (proc, 0.5f, 0.5f, stagesIndex);
            return ferrox::test::steadyToneLevel (proc, rate, 1000.0, 0.01f, 0.5, 0.4);
        };
        const auto reference = levelAt (48000.0);
        for (const auto rate : { 44100.0, 96000.0, 768000.0 })
            EXPECT_NEAR (levelAt (rate), reference, 0.3) << stagesIndex + 1 << " stages at " << rate << " Hz";
    }
}

TEST (TrumbleDrive, StartsSilentAtEveryRateWithEveryStageCount)
{
    // The stages start at their operating point at any rate, and the warm-up
    // that runs all three leaves no step for one or two: silence stays below
    // -60 dBFS from the first sample (one stage gave 0.22 at sample 0 at 48 kHz,
    // and more at higher rates).
    for (const auto rate : { 44100.0, 96000.0, 768000.0 })
        for (const auto stagesIndex : { 0, 1, 2 })
        {
            TrumbleDrive proc;
            setParameters (proc, 0.5f, 0.5f, stagesIndex);
            const auto length = (int) std::lround (0.1 * rate);
            proc.prepareProcessing (rate, length);
            juce::AudioBuffer<float> silence (2, length);
            silence.clear();
            proc.processAudio (silence);
            EXPECT_LT (silence.getMagnitude (0, length), 1.0e-3f) << stagesIndex + 1 << " stages at " << rate << " Hz";
        }
}
