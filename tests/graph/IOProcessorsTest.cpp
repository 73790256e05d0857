/*
 * Checks the graph's two end processors: their fixed ports, names and colours, and how the output
 * processor meters a block and publishes it. The output is prepared first and then given blocks
 * directly, without a graph.
 */
#include <thrum/graph/InputProcessor.h>
#include <thrum/graph/OutputProcessor.h>

#include <gtest/gtest.h>

TEST (IOProcessors, HaveTheirFixedShapeNamesAndColours)
{
    InputProcessor input;
    OutputProcessor output;

    EXPECT_EQ (input.getName(), "Input");
    EXPECT_EQ (input.getNumInputs(), 0);
    EXPECT_EQ (input.getNumOutputs(), 1);
    EXPECT_EQ (input.getCategory(), ProcessorCategory::Utility);
    EXPECT_EQ (input.getUIOptions().backgroundColour, juce::Colour (0xFFFFA500));

    EXPECT_EQ (output.getName(), "Output");
    EXPECT_EQ (output.getNumInputs(), 1);
    EXPECT_EQ (output.getNumOutputs(), 0);
    EXPECT_EQ (output.getUIOptions().backgroundColour, juce::Colour (0xFF87CEFA));
    // The output has an on/off parameter too, and it starts on.
    EXPECT_TRUE (output.getVTS().getParameter ("on_off")->getValue() > 0.5f);
}

TEST (IOProcessors, PublishChannelPeaksAndTheOutputPublishesItsBuffer)
{
    OutputProcessor output;
    output.prepareProcessing (48000.0, 16);

    juce::AudioBuffer<float> mono (1, 16);
    mono.clear();
    // A negative sample shows that the peak is a magnitude; with one channel, both levels take its
    // value.
    mono.setSample (0, 3, -0.75f);
    output.processAudioBlock (mono);
    EXPECT_FLOAT_EQ (output.peakLevels.levels[0].load(), 0.75f);
    EXPECT_FLOAT_EQ (output.peakLevels.levels[1].load(), 0.75f);
    // The same address means the caller's buffer is published, not a copy.
    EXPECT_EQ (output.getResultBuffer(), &mono);
    EXPECT_FLOAT_EQ (mono.getSample (0, 3), -0.75f);

    juce::AudioBuffer<float> cleared (2, 16);
    cleared.clear();
    output.processAudioBlock (cleared);
    // The peak drops to zero with the next silent block, without a decay.
    EXPECT_EQ (output.peakLevels.levels[0].load(), 0.0f);

    output.prepareProcessing (48000.0, 16);
    EXPECT_EQ (output.peakLevels.levels[1].load(), 0.0f);
}
