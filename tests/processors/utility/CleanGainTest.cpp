/*
 * Checks a gain processor sample by sample: the input is all ones, so each output sample is the
 * gain in force at that moment. Every change of gain is a ramp of ten milliseconds that starts
 * from the current value, and so does the start after prepare. The tests therefore run one long
 * block to let a ramp finish before they look at the settled gain.
 */
#include <support/ProcessorBench.h>

#include <thrum/processors/utility/CleanGain.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

namespace
{
/** Processes a block of ones and returns it. */
juce::AudioBuffer<float> runOnes (CleanGain& gain, int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, numSamples);
    gain.processAudio (buffer);
    return buffer;
}
} // namespace

TEST (CleanGainTest, FadesInOverTenMillisecondsThenPassesUnchanged)
{
    CleanGain gain (nullptr);
    gain.prepare (44100.0, 1024);
    const auto out = runOnes (gain, 2, 1024);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Ten milliseconds at 44.1 kHz are 441 samples, so sample n has the gain (n + 1) / 441:
        // sample 439 is at 440/441, and sample 440 is the first at 1.
        EXPECT_NEAR (out.getSample (ch, 0), 1.0f / 441.0f, 1.0e-6f);
        EXPECT_LT (out.getSample (ch, 439), 1.0f);
        EXPECT_FLOAT_EQ (out.getSample (ch, 440), 1.0f);
        EXPECT_FLOAT_EQ (out.getSample (ch, 1023), 1.0f);
    }
}

TEST (CleanGainTest, ExtendSwitchesToTheExtendedGainWithARamp)
{
    CleanGain gain (nullptr);
    setParameter (gain, "gain", 18.0f);
    gain.prepare (48000.0, 1024);
    // 1024 samples outlast the 480 of the ramp at 48 kHz, so the next block shows the settled
    // gain.
    runOnes (gain, 1, 1024);
    EXPECT_NEAR (runOnes (gain, 1, 16).getSample (0, 15), juce::Decibels::decibelsToGain (18.0f), 1.0e-4f);

    setParameter (gain, "extend", 1.0f);
    const auto ramp = runOnes (gain, 1, 1024);
    // The ramp starts from the old gain of 18 dB, a factor of about 7.94, so the first sample is
    // still well above 1.
    EXPECT_GT (ramp.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (ramp.getSample (0, 479), 1.0f); // 0 dB after 480 samples

    setParameter (gain, "gain_extended", -60.0f);
    runOnes (gain, 1, 1024);
    const auto silent = runOnes (gain, 1, 64);
    // The lowest setting counts as silence: the output is exactly 0, not the 0.001 that -60 dB
    // would give.
    EXPECT_EQ (silent.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (gain.getVTS().getParameter ("gain_extended")->getCurrentValueAsText(), "-inf dB");
}

TEST (CleanGainTest, InvertFlipsPolarityThroughZeroAndRecolours)
{
    juce::UndoManager undo;
    CleanGain gain (&undo);
    gain.prepare (48000.0, 1024);
    runOnes (gain, 1, 1024);

    int colourChanges = 0;
    gain.uiOptionsChanged.connect ([&] { ++colourChanges; });
    setParameter (gain, "invert", 1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the attachment forwards asynchronously
    EXPECT_EQ (gain.getUIOptions().powerColour, juce::Colour { 0xFFFF0000 });
    EXPECT_EQ (colourChanges, 1);

    const auto flip = runOnes (gain, 1, 1024);
    // The gain falls by 2/480 per sample from 1 to -1, so after 240 steps, at sample 239, it
    // crosses zero.
    EXPECT_NEAR (flip.getSample (0, 239), 0.0f, 1.0e-5f); // halfway through the 480-sample ramp
    EXPECT_FLOAT_EQ (flip.getSample (0, 479), -1.0f);

    setParameter (gain, "invert", 0.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (gain.getUIOptions().powerColour, juce::Colour { 0xFFFFFF00 });
}
