#include <gtest/gtest.h>

#include <support/ProcessorBench.h>
#include <thrum/processors/tone/KiwiLeadTone.h>

#include "ToneStackReference.h"

using namespace tone_test;

namespace
{
constexpr double fs = 48000.0;

std::unique_ptr<KiwiLeadTone> preparedAt (float tone, bool brilliant, int blockSize = 512)
{
    auto proc = std::make_unique<KiwiLeadTone>();
    proc->getVTS().getParameter ("tone")->setValueNotifyingHost (tone);
    proc->getVTS().getParameter ("brilliant")->setValueNotifyingHost (brilliant ? 1.0f : 0.0f);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

/** The processor's response to a unit impulse, numSamples long, from rest. */
std::vector<float> impulseResponse (KiwiLeadTone& proc, int numSamples = 9600)
{
    juce::AudioBuffer<float> buffer (1, numSamples);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    ferrox::test::processInBlocks (proc, buffer, 512);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
}

/**
    The tone circuit by nodal analysis: input node 1, node 2 between the 47 pF
    and the upper pot part, node 3 where the legs meet. The output is the
    voltage across both pot parts, node 2 against ground.
*/
Complex circuitOutput (float tone, double w)
{
    const auto e = 0.9999 * std::sqrt ((double) tone);
    const auto lower = (1.0 - e) * 1.0e6;
    const auto upper = 680.0e3 + e * 1.0e6;
    const auto v = solvePortVoltages (3, { { 1, 0, 0.0 },
                                           { 1, 2, capacitor (47.0e-12, w) },
                                           { 2, 3, upper },
                                           { 1, 3, 1.0e6 },
                                           { 3, 0, lower },
                                           { 3, 0, capacitor (1.0e-9, w) } });
    return v[2] + v[4];
}

/** The bright switch's analog shelf. */
Complex brightShelf (double w)
{
    const Complex s (0.0, w);
    return (94.0 * s + 1.0e6) / (94.0 * s + 1.47e6);
}
} // namespace

TEST (KiwiLeadTone, IdentityAndDefaults)
{
    KiwiLeadTone proc;
    EXPECT_EQ (proc.getName(), "Zudirodav Tone");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffee4266u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xff21ffffu);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the tone stage from the Fountain Mustang.");
    EXPECT_EQ (proc.getVTS().getParameter ("brilliant")->getValue(), 0.0f);
    EXPECT_EQ (proc.getVTS().getParameter ("tone")->getValue(), 0.0f);
}

TEST (KiwiLeadTone, ToneLawSetsThePotEnds)
{
    struct Case { float tone; double lower, upper; };
    for (const auto& c : { Case { 0.0f, 1.0e6, 680.0e3 }, Case { 1.0f, 100.0, 1.6799e6 }, Case { 0.25f, 0.50005e6, 1.17995e6 } })
    {
        auto proc = preparedAt (c.tone, false);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        proc->processAudio (block);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (proc->getCircuit (ch).lowerPot.wdf.R, c.lower, std::max (c.lower * 1.0e-5, 0.05)) << c.tone; // float rounding of 1 - 0.9999
            EXPECT_NEAR (proc->getCircuit (ch).upperPot.wdf.R, c.upper, c.upper * 1.0e-5) << c.tone;
        }
    }
}

TEST (KiwiLeadTone, MagnitudeMatchesTheNodalReferenceAtWarpedFrequencies)
{
    for (const auto tone : { 0.0f, 0.3f, 0.7f, 1.0f })
    {
        auto proc = preparedAt (tone, false);
        const auto h = impulseResponse (*proc);
        for (const auto f : { 50.0, 200.0, 1000.0, 3000.0, 8000.0 })
        {
            const auto expected = (double) KiwiLeadTone::outputGain * std::abs (circuitOutput (tone, warpedOmega (f, fs)));
            const auto measured = ferrox::test::magnitudeAt (h, f, fs);
            EXPECT_NEAR (20.0 * std::log10 (measured), 20.0 * std::log10 (expected), 0.05) << "tone " << tone << " at " << f << " Hz";
        }
    }
}

TEST (KiwiLeadTone, BrilliantMultipliesByItsShelf)
{
    // The tone circuit is linear, so the ratio of the two outputs is the shelf alone.
    for (const auto tone : { 0.0f, 0.6f })
    {
        auto off = preparedAt (tone, false);
        auto on = preparedAt (tone, true);
        const auto hOff = impulseResponse (*off);
        const auto hOn = impulseResponse (*on);
        for (const auto f : { 30.0, 500.0, 2500.0, 10000.0 })
        {
            const auto ratio = ferrox::test::magnitudeAt (hOn, f, fs) / ferrox::test::magnitudeAt (hOff, f, fs);
            const auto expected = std::abs (brightShelf (warpedOmega (f, fs)));
            EXPECT_NEAR (20.0 * std::log10 (ratio), 20.0 * std::log10 (expected), 0.02) << "tone " << tone << " at " << f << " Hz";
        }
    }
}

TEST (KiwiLeadTone, SwitchingBrilliantOnRestartsTheShelfFromRest)
{
    // Run the shelf on a DC of 1 (its state holds it), switch it off while
    // the tone circuits come to rest on silence, and on again: it must answer
    // an impulse as a twin whose shelf has only ever seen silence.
    auto proc = preparedAt (0.0f, true);
    auto twin = preparedAt (0.0f, true);
    juce::AudioBuffer<float> block (2, 512);
    for (int b = 0; b < 10; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 512);
        proc->processAudio (block);
    }

    auto* brilliant = proc->getVTS().getParameter ("brilliant");
    brilliant->setValueNotifyingHost (0.0f);
    for (int b = 0; b < 4; ++b)
    {
        block.clear();
        proc->processAudio (block);
    }
    brilliant->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> x (1, 256), y (1, 256);
    x.clear();
    y.clear();
    x.setSample (0, 0, 1.0f);
    y.setSample (0, 0, 1.0f);
    proc->processAudio (x);
    twin->processAudio (y);
    for (int n = 0; n < 256; ++n)
        ASSERT_NEAR (x.getSample (0, n), y.getSample (0, n), 1.0e-5f) << n;
}

TEST (KiwiLeadTone, RampingToneIsAppliedEverySixteenSamples)
{
    // Tone 0 -> 1 ramps over 2400 samples at 48 kHz. After 1200 samples a
    // block of 20 runs as 16 + 4: its last pot setting is at its sample 16; a
    // block of 16 sets it only at its first sample.
    for (const auto [blockLength, rampIndex] : { std::pair { 16, 1200 }, std::pair { 20, 1216 } })
    {
        auto proc = preparedAt (0.0f, false, 1200);
        proc->getVTS().getParameter ("tone")->setValueNotifyingHost (1.0f);
        juce::AudioBuffer<float> block (2, 1200);
        block.clear();
        proc->processAudio (block);
        block.setSize (2, blockLength, false, false, true);
        proc->processAudio (block);

        const auto t = (double) (rampIndex + 1) / 2400.0;
        const auto expected = (1.0 - 0.9999 * std::sqrt (t)) * 1.0e6;
        EXPECT_NEAR (proc->getCircuit (0).lowerPot.wdf.R, expected, 1.0) << blockLength;
        EXPECT_NEAR (proc->getCircuit (1).lowerPot.wdf.R, expected, 1.0) << blockLength;
    }
}

TEST (KiwiLeadTone, MonoBlockRunsOnlyTheFirstCircuit)
{
    auto proc = preparedAt (0.5f, false, 64);
    juce::AudioBuffer<float> mono (1, 64);
    for (int n = 0; n < 64; ++n)
        mono.setSample (0, n, std::sin (0.05f * (float) n));
    proc->processAudio (mono);
    EXPECT_NE (proc->getCircuit (0).lowerCap.wdf.a, 0.0f);
    EXPECT_EQ (proc->getCircuit (1).lowerCap.wdf.a, 0.0f);
}
