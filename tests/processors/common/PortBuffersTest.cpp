/*
 * Checks that sumToMonoWithGain writes the scaled sum of two channels to channel 0, in place or
 * into another buffer, with a negative gain selecting the mean.
 */
#include <thrum/processors/common/PortBuffers.h>

#include <gtest/gtest.h>

namespace
{
using ferrox::processors::sumToMonoWithGain;

// Samples grow with their index, so a shifted or repeated sample shows up.
juce::AudioBuffer<float> makeStereo (float left, float right, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    for (int i = 0; i < numSamples; ++i)
    {
        buffer.setSample (0, i, left * (float) (i + 1));
        buffer.setSample (1, i, right * (float) (i + 1));
    }
    return buffer;
}

TEST (SumToMonoWithGain, SumsScalesAndTakesTheMeanForANegativeGain)
{
    struct Case
    {
        float gain;
        float expectedPerUnit; // (left + right) scaled, for left = 1, right = 3
    };
    // With inputs 1 and 3, gain 0.25 gives 4 * 0.25 = 1, and -1 gives 4 / 2 = 2.
    for (const auto& c : { Case { 1.0f, 4.0f }, Case { 0.25f, 1.0f }, Case { -1.0f, 2.0f }, Case { 0.0f, 0.0f } })
    {
        SCOPED_TRACE (c.gain);
        const auto in = makeStereo (1.0f, 3.0f, 8);
        juce::AudioBuffer<float> out (1, 8);
        // Sets the cleared flag, which the call must reset even at gain 0.
        out.clear();
        sumToMonoWithGain (in, out, c.gain);
        EXPECT_FALSE (out.hasBeenCleared());
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ (out.getSample (0, i), c.expectedPerUnit * (float) (i + 1));
    }
}

TEST (SumToMonoWithGain, WorksInPlaceAndLeavesSamplesPastTheInputAlone)
{
    auto buffer = makeStereo (2.0f, -1.0f, 4);
    sumToMonoWithGain (buffer, buffer, 0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), 0.5f * (float) (i + 1));

    const auto shortInput = makeStereo (1.0f, 1.0f, 3);
    juce::AudioBuffer<float> longOutput (1, 6);
    longOutput.clear();
    // A marker past the three input samples, which must survive.
    longOutput.setSample (0, 5, 7.0f);
    sumToMonoWithGain (shortInput, longOutput, 1.0f);
    EXPECT_FLOAT_EQ (longOutput.getSample (0, 2), 6.0f);
    EXPECT_FLOAT_EQ (longOutput.getSample (0, 5), 7.0f);
}
} // namespace
