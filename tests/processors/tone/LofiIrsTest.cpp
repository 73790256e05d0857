#include <gtest/gtest.h>

#include <thrum/processors/tone/LofiIrs.h>

#include "ImpulseResponseTestSupport.h"

#include <thread>

using namespace ferrox::test;

namespace
{
constexpr int blockSize = 512;

std::unique_ptr<LofiIrs> makePrepared (double sampleRate)
{
    auto proc = std::make_unique<LofiIrs>();
    proc->prepareProcessing (sampleRate, blockSize);
    return proc;
}

juce::AudioBuffer<float> impulseResponse (LofiIrs& proc, int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, 1.0f);
    render (proc, signal, blockSize);
    return signal;
}
} // namespace

TEST (LofiIrs, NewInstanceHasCasio1AndOnlyTheParametersInItsState)
{
    LofiIrs proc;
    expectIdentity (proc, "LoFi IRs", 0xff6b6b6bu, 0xffe70000u, "A collection of impulse responses from vintage toys and keyboards.");

    auto* ir = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("ir"));
    ASSERT_NE (ir, nullptr);
    EXPECT_EQ (ir->choices, LofiIrs::getIRNames());
    EXPECT_EQ (ir->choices.size(), 10);
    EXPECT_EQ (ir->getIndex(), 0);
    EXPECT_EQ (ir->getCurrentChoiceName(), "Casio 1");

    const auto xml = proc.toXML();
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_FALSE (xml->getAttributeName (i).startsWith ("ir")) << xml->getAttributeName (i);
}

/** Every response counts as 96 kHz, although these are at 44.1 kHz: +3.3783 dB at 44.1 kHz on top of the normalised response. */
TEST (LofiIrs, LevelCorrectionUsesTheCabinetRateAtEveryProcessingRate)
{
    const std::vector<std::pair<double, double>> table { { 44100.0, 3.3783 }, { 48000.0, 3.0103 }, { 96000.0, 0.0 }, { 192000.0, -3.0103 } };
    for (const auto& [rate, correctionDB] : table)
    {
        SCOPED_TRACE (rate);
        auto proc = makePrepared (rate);
        settle (*proc, rate, blockSize);
        EXPECT_NEAR (proc->getLevelCorrectionDB(), correctionDB, 1.0e-3);
        EXPECT_NEAR (impulseResponseEnergy (*proc, rate, 0.2) / (normalisedIREnergy * 96000.0 / rate), 1.0, 0.01);
    }
}

TEST (LofiIrs, MixZeroPassesTheDrySignalAndMonoStaysMono)
{
    auto proc = makePrepared (48000.0);
    setPlainValue (*proc, "mix", 0.0f);
    settle (*proc, 48000.0, blockSize, 1);

    juce::AudioBuffer<float> signal (1, 4800);
    juce::Random random (7);
    for (int n = 0; n < signal.getNumSamples(); ++n)
        signal.setSample (0, n, random.nextFloat() - 0.5f);
    const auto dry = signal;
    render (*proc, signal, blockSize);

    EXPECT_EQ (signal.getNumChannels(), 1);
    for (int n = 0; n < signal.getNumSamples(); ++n)
        ASSERT_EQ (signal.getSample (0, n), dry.getSample (0, n)) << "sample " << n;
}

/** A change on another thread (automation) switches the response and leaves the correction alone. */
TEST (LofiIrs, AutomationSwitchesTheResponse)
{
    auto proc = makePrepared (48000.0);
    settle (*proc, 48000.0, blockSize);
    const auto before = impulseResponse (*proc, 4096);
    const auto correction = proc->getLevelCorrectionDB();

    std::thread audioThread ([&] { setPlainValue (*proc, "ir", 4.0f); }); // "Toy Mic"
    audioThread.join();
    settle (*proc, 48000.0, blockSize);
    const auto after = impulseResponse (*proc, 4096);

    EXPECT_EQ (proc->getLevelCorrectionDB(), correction);
    double difference = 0.0, energy = 0.0;
    for (int n = 0; n < after.getNumSamples(); ++n)
    {
        difference += juce::square ((double) after.getSample (0, n) - before.getSample (0, n));
        energy += juce::square ((double) after.getSample (0, n));
    }
    EXPECT_NEAR (energy / (normalisedIREnergy * 96000.0 / 48000.0), 1.0, 0.01);
    EXPECT_GT (difference, 0.1 * energy) << "another response plays";
}
