#include <gtest/gtest.h>

#include <thrum/processors/tone/LofiIrs.h>

#include "ImpulseResponseTestSupport.h"

#include <support/AllocationCounter.h>
#include <support/MessageLoop.h>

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

/**
    Every response counts as 96 kHz for its level, although these are at 44.1
    kHz: +3.3783 dB on top of the response normalised at its own rate, at
    every processing rate. At 44.1 kHz the response plays as its file has it;
    at the other rates a tone gets the gain it gets there.
*/
TEST (LofiIrs, EveryRateKeepsTheLevelAndToneOfTheResponsesOwnRate)
{
    std::vector<double> gainsAtOwnRate;
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto proc = makePrepared (rate);
        settle (*proc, rate, blockSize);
        EXPECT_NEAR (proc->getLevelCorrectionDB(), 3.3783, 1.0e-3);
        if (rate == 44100.0)
        {
            EXPECT_NEAR (impulseResponseEnergy (*proc, rate, 0.2) / (normalisedIREnergy * 96000.0 / rate), 1.0, 0.001);
        }

        const auto gains = settledSineGainsDB (*proc, rate, blockSize, { 150.0, 1000.0, 5000.0 }, 0.1);
        if (rate == 44100.0)
            gainsAtOwnRate = gains;
        else
            for (size_t i = 0; i < gains.size(); ++i)
                EXPECT_NEAR (gains[i], gainsAtOwnRate[i], 0.05) << "point " << i;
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

/**
    A change on another thread (automation, perhaps the audio thread) is
    noted there without allocating; the message thread loads it, and the
    response switches with the correction left alone.
*/
TEST (LofiIrs, AutomationSwitchesTheResponseThroughTheMessageThread)
{
    auto proc = makePrepared (48000.0);
    settle (*proc, 48000.0, blockSize);
    const auto before = impulseResponse (*proc, 4096);
    const auto correction = proc->getLevelCorrectionDB();

    auto* irParam = proc->getVTS().getParameter ("ir");
    int allocations = -1;
    std::thread audioThread ([&]
    {
        // The deferred queue makes this thread's producer record on its first post.
        irParam->setValueNotifyingHost (irParam->convertTo0to1 (2.0f));
        allocations = countAllocations ([&] { irParam->setValueNotifyingHost (irParam->convertTo0to1 (4.0f)); }); // "Toy Mic"
    });
    audioThread.join();
    EXPECT_EQ (allocations, 0);

    const auto differs = [&before] (const juce::AudioBuffer<float>& after)
    {
        double difference = 0.0, energy = 0.0;
        for (int n = 0; n < after.getNumSamples(); ++n)
        {
            difference += juce::square ((double) after.getSample (0, n) - before.getSample (0, n));
            energy += juce::square ((double) after.getSample (0, n));
        }
        return difference > 0.1 * energy;
    };
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        settle (*proc, 48000.0, blockSize);
        return differs (impulseResponse (*proc, 4096));
    })) << "another response plays";

    EXPECT_EQ (proc->getLevelCorrectionDB(), correction);
    settle (*proc, 48000.0, blockSize);
    EXPECT_NEAR (impulseResponseEnergy (*proc, 48000.0, 0.2) / (normalisedIREnergy * 96000.0 / 48000.0), 1.0, 0.01);

    // The newest choice is the one that plays: "Toy Mic", as a fresh processor has it.
    auto toyMic = std::make_unique<LofiIrs>();
    setPlainValue (*toyMic, "ir", 4.0f);
    toyMic->prepareProcessing (48000.0, blockSize);
    settle (*toyMic, 48000.0, blockSize);
    const auto expected = impulseResponse (*toyMic, 4096);
    const auto heard = impulseResponse (*proc, 4096);
    for (int n = 0; n < heard.getNumSamples(); ++n)
        ASSERT_NEAR (heard.getSample (0, n), expected.getSample (0, n), 1.0e-6f) << "sample " << n;
}
