/*
 * Tests the optical compressor in both its modes against steady-state formulas. The Compressor
 * fixture sets the parameters, prepares the processor and feeds it constant blocks; audio comes
 * back on output 0 and the detector's level on output 1. feedForwardGain and feedBackOutputLevel
 * give the values on which the two modes should settle. The remaining tests cover what the
 * formulas do not: finite output under hard swings, one gain for both channels, bypass, and the
 * restart when the mode changes.
 */
#include <thrum/processors/common/OptoLNF.h>
#include <thrum/processors/other/OptoComp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// -6 dB as a gain; the threshold in both steady-state formulas below.
constexpr float thresholdGain = 0.5011872f;

// Takes the value in the parameter's own units and converts it, as the host interface works in 0
// to 1.
void setPlain (BaseProcessor& processor, const juce::String& id, float plainValue)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

struct Compressor
{
    explicit Compressor (int mode, float ratio = 2.0f, float inputGainDB = 0.0f, float outputGainDB = 0.0f)
    {
        setPlain (processor, "mode", (float) mode);
        setPlain (processor, "ratio", ratio);
        setPlain (processor, "input_gain", inputGainDB);
        setPlain (processor, "output_gain", outputGainDB);
        setPlain (processor, "speed", 1.0f);
        // Comes after the parameters, so that the processor is prepared with its settings in
        // place.
        processor.prepareProcessing (sampleRate, blockSize);
    }

    /** Runs blocks of a constant per channel for a time; the buffer then holds the last block's input. */
    void runConstant (juce::AudioBuffer<float>& buffer, std::initializer_list<float> channelValues, double seconds)
    {
        // Rounds up to whole blocks: one second is 93.75 blocks and runs 94, while 0 seconds runs
        // none and leaves the buffer as it was.
        const auto numBlocks = (int) std::ceil (seconds * sampleRate / blockSize);
        for (int block = 0; block < numBlocks; ++block)
        {
            int ch = 0;
            for (const auto value : channelValues)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch++), value, buffer.getNumSamples());
            processor.processAudioBlock (buffer);
        }
    }

    // These read the processor's output buffers, so they describe the last block processed and
    // need at least one to have run.
    const juce::AudioBuffer<float>& audio() const { return *processor.getOutputBuffer (0); }
    const juce::AudioBuffer<float>& level() const { return *processor.getOutputBuffer (1); }
    float lastAudio (int channel = 0) const { return audio().getSample (channel, audio().getNumSamples() - 1); }
    float lastLevel() const { return level().getSample (0, level().getNumSamples() - 1); }

    Opto_Comp processor;
};

float dbToGain (float dB) { return std::pow (10.0f, 0.05f * dB); }

/** The soft-knee gain computer's gain at a steady level. */
float feedForwardGain (float level, float ratio)
{
    // The knee is 2 (R - 1) dB wide and centred on -6 dB: 2 dB at ratio 2, 18 dB at ratio 10. At
    // ratio 1 its width is 0, and one of the two returns below always applies, so the division by
    // the knee is never reached.
    const auto knee = 2.0f * (ratio - 1.0f);
    const auto levelDB = 20.0f * std::log10 (level);
    if (levelDB <= -6.0f - 0.5f * knee)
        return 1.0f;
    // Above the knee the excess shrinks to 1/R of itself. Level 1 at ratio 4 is 6 dB over, so the
    // gain is -4.5 dB, or 0.596.
    if (levelDB >= -6.0f + 0.5f * knee)
        return std::pow (level / thresholdGain, 1.0f / ratio - 1.0f);
    // Inside the knee the reduction grows with the square of the distance from its lower edge,
    // which joins both straight parts without a step. At -6.5 dB and ratio 2 the distance is 0.5
    // dB and the reduction 0.031 dB.
    const auto excess = levelDB + 6.0f + 0.5f * knee;
    return dbToGain (-(1.0f - 1.0f / ratio) / (2.0f * knee) * excess * excess);
}

/** The feed-back loop's steady state: output level k x^(1/R), never a gain above 1. */
float feedBackOutputLevel (float level, float ratio)
{
    // This is the level the loop aims at, without the limit on gain, which the caller applies. For
    // 0.5 at ratio 2 it is 0.5012 * 0.7071 = 0.354.
    return thresholdGain * std::pow (level + 1.1920929e-7f, 1.0f / ratio);
}
} // namespace

TEST (OptoComp, DescribesItself)
{
    Opto_Comp comp;
    EXPECT_EQ (comp.getName(), "Zizo Vade");
    EXPECT_EQ (comp.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (comp.getNumInputs(), 1);
    EXPECT_EQ (comp.getNumOutputs(), 2);
    EXPECT_EQ (comp.getOutputPortType (1), PortType::Level);
    EXPECT_EQ (comp.getUIOptions().backgroundColour, juce::Colour (0xFF000000));
    EXPECT_EQ (comp.getUIOptions().powerColour, juce::Colour (0xFFE71285));
    EXPECT_NE (comp.getUIOptions().image, nullptr);
    EXPECT_EQ (comp.getUIOptions().description, "A dynamic range compressor based on two custom-designed optical compressor circuits.");

    auto& tree = comp.getVTS();
    EXPECT_EQ (tree.getParameter ("ratio")->getText (tree.getParameter ("ratio")->convertTo0to1 (3.0f), 32), "3.00 : 1");
    EXPECT_NEAR (tree.getParameter ("ratio")->convertFrom0to1 (0.5f), 3.0f, 1.0e-3f);
    EXPECT_EQ (tree.getParameter ("mode")->getName (32), "Mode");
    EXPECT_EQ (tree.getParameter ("mode")->getCurrentValueAsText(), "Feed-Forward");
    EXPECT_EQ (tree.getParameter ("input_gain")->getName (32), "Input");
    EXPECT_NEAR (tree.getParameter ("input_gain")->convertFrom0to1 (0.5f), 0.0f, 1.0e-4f);
    EXPECT_EQ (tree.getParameter ("opto")->getDefaultValue(), tree.getParameter ("opto")->convertTo0to1 (0.5f));
}

TEST (OptoComp, FeedForwardDCSteadyStates)
{
    struct Case
    {
        float input, inputGainDB, ratio, outputGainDB;
    };
    // In the second row 0.25 at +12 dB reaches 0.995, still inside the 18 dB knee of ratio 10,
    // whose upper edge is at +3 dB.
    const Case cases[] = {
        { 1.0f, 0.0f, 4.0f, 0.0f },      // far above the knee
        { 0.25f, 12.0f, 10.0f, -6.0f },  // input gain drives it in
        { -0.4733f, 0.0f, 2.0f, 0.0f },  // inside the 2 dB knee (-6.5 dB)
        { 0.1f, 0.0f, 2.0f, 3.0f },      // below the knee: unity gain
        { 0.9f, 0.0f, 1.0f, 0.0f },      // ratio 1: no compression at all
    };

    for (const auto& c : cases)
    {
        Compressor comp { Opto_Comp::FeedForward, c.ratio, c.inputGainDB, c.outputGainDB };
        juce::AudioBuffer<float> buffer (1, blockSize);
        comp.runConstant (buffer, { c.input }, 1.0);

        // The detector sees the size of the signal after the input gain but before compression and
        // output gain, so this is also what the Level output should show. The sign returns through
        // c.input in the next line.
        const auto level = std::abs (c.input) * dbToGain (c.inputGainDB);
        const auto expected = c.input * dbToGain (c.inputGainDB) * feedForwardGain (level, c.ratio) * dbToGain (c.outputGainDB);
        EXPECT_NEAR (comp.lastAudio(), expected, 2.0e-4f * std::abs (expected)) << c.input << " ratio " << c.ratio;
        EXPECT_NEAR (comp.lastLevel(), level, 1.0e-5f) << "the Level output carries the cell";
    }
}

TEST (OptoComp, FeedForwardRatioOneHasUnityGainThroughout)
{
    Compressor comp { Opto_Comp::FeedForward, 1.0f };
    juce::AudioBuffer<float> buffer (1, blockSize);
    for (int block = 0; block < 40; ++block)
    {
        for (int n = 0; n < blockSize; ++n)
            buffer.setSample (0, n, 2.0f * std::sin (0.01f * (float) (block * blockSize + n)));
        // Copied before processing, so the comparison holds even if the processor writes into the
        // buffer it is given.
        juce::AudioBuffer<float> input (buffer);
        comp.processor.processAudioBlock (buffer);
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (comp.audio().getSample (0, n), input.getSample (0, n));
    }
}

TEST (OptoComp, FeedBackDCSteadyStates)
{
    struct Case
    {
        float input, ratio;
    };
    const Case cases[] = {
        { 1.0f, 4.0f },
        { 0.5f, 2.0f },
        { -0.8f, 10.0f },
        { 0.1f, 4.0f }, // quiet: the loop asks for gain above 1, which it never applies
        { 0.7f, 1.0f }, // ratio 1: a fixed -6 dB
    };

    for (const auto& c : cases)
    {
        Compressor comp { Opto_Comp::FeedBack, c.ratio };
        juce::AudioBuffer<float> buffer (1, blockSize);
        comp.runConstant (buffer, { c.input }, 2.0);

        const auto x = std::abs (c.input);
        const auto z = feedBackOutputLevel (x, c.ratio);
        // At 0.1 and ratio 4 the loop aims at 0.282, a gain of 2.8, which fmin cuts to 1. The
        // audio then stays at 0.1 while the Level output must still read 0.282. The small constant
        // keeps the divisor above zero.
        const auto gain = std::fmin (1.0f, z / (x + 1.1920929e-7f));
        EXPECT_NEAR (comp.lastAudio(), c.input * gain, 1.0e-3f * x) << c.input << " ratio " << c.ratio;
        EXPECT_NEAR (comp.lastLevel(), z, 1.0e-3f * z) << "the Level output carries the detector";
    }
}

TEST (OptoComp, FeedBackSilenceStaysBelowUnityGain)
{
    Compressor comp { Opto_Comp::FeedBack, 10.0f };
    juce::AudioBuffer<float> buffer (2, blockSize);
    comp.runConstant (buffer, { 0.0f, 0.0f }, 0.2);
    EXPECT_EQ (comp.audio().getMagnitude (0, blockSize), 0.0f);

    // After silence the loop would like a gain of about 2000 here: 0.2 is its target for 0.0001 at
    // ratio 10. The output must still not exceed the input.
    comp.runConstant (buffer, { 1.0e-4f, -1.0e-4f }, 0.2);
    EXPECT_LE (std::abs (comp.lastAudio (0)), 1.0e-4f);
    EXPECT_TRUE (std::isfinite (comp.lastLevel()));
}

TEST (OptoComp, FeedBackStaysFiniteFromSilenceToFullScale)
{
    juce::Random random { 26 };
    for (const auto ratio : { 1.0f, 2.0f, 10.0f })
        for (const auto speed : { 0.0f, 1.0f })
            for (const auto opto : { -1.0f, 1.0f })
            {
                Compressor comp { Opto_Comp::FeedBack, ratio, 30.0f };
                // Speed and opto change after prepare, so the running processor has to take them
                // up.
                setPlain (comp.processor, "speed", speed);
                setPlain (comp.processor, "opto", opto);
                juce::AudioBuffer<float> buffer (1, blockSize);
                for (int block = 0; block < 60; ++block)
                {
                    // Ten silent blocks alternate with ten that rise from 0.1 to 6.3 in steps of 4
                    // dB, each starting straight from silence.
                    const auto amplitude = (block / 10) % 2 == 0 ? 0.0f : std::pow (10.0f, (float) (block % 10) * 0.2f - 1.0f);
                    for (int n = 0; n < blockSize; ++n)
                        buffer.setSample (0, n, amplitude * (2.0f * random.nextFloat() - 1.0f));
                    comp.processor.processAudioBlock (buffer);
                    ASSERT_TRUE (std::isfinite (comp.level().getMagnitude (0, 0, blockSize))) << ratio << " " << speed << " " << opto << " block " << block;
                    ASSERT_TRUE (std::isfinite (comp.audio().getMagnitude (0, 0, blockSize)));
                    // The gain never goes above the 30 dB input gain, with a little room for
                    // rounding. In the silent blocks the limit is 0, so nothing may ring on after
                    // loud ones.
                    ASSERT_LE (comp.audio().getMagnitude (0, 0, blockSize), amplitude * dbToGain (30.0f) * 1.0001f);
                }
            }
}

TEST (OptoComp, StereoSharesOneGainAndAMonoLevel)
{
    for (const auto mode : { Opto_Comp::FeedForward, Opto_Comp::FeedBack })
    {
        Compressor comp { mode, 6.0f };
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 30; ++block)
        {
            for (int n = 0; n < blockSize; ++n)
            {
                const auto t = (float) (block * blockSize + n);
                buffer.setSample (0, n, 0.9f * std::sin (0.05f * t) + 0.1f);
                buffer.setSample (1, n, 0.3f * std::sin (0.031f * t) - 0.2f);
            }
            const juce::AudioBuffer<float> input (buffer);
            comp.processor.processAudioBlock (buffer);

            ASSERT_EQ (comp.audio().getNumChannels(), 2);
            ASSERT_EQ (comp.level().getNumChannels(), 1);
            ASSERT_EQ (comp.level().getNumSamples(), blockSize);
            // Output over input is the gain applied at that sample. The channels carry different
            // signals, so equal quotients mean one shared gain rather than two detectors.
            for (int n = 0; n < blockSize; ++n)
                ASSERT_NEAR (comp.audio().getSample (0, n) / input.getSample (0, n),
                             comp.audio().getSample (1, n) / input.getSample (1, n), 1.0e-5f)
                    << "mode " << mode << " sample " << n;
        }
        // The input peaks at 1.0, and a block spans about four cycles of channel 0, so a peak
        // under 0.9 shows real gain reduction.
        EXPECT_LT (comp.audio().getMagnitude (0, 0, blockSize), 0.9f) << "it compresses, mode " << mode;
    }
}

TEST (OptoComp, BypassPassesAudioAndSilencesTheLevel)
{
    for (const auto mode : { Opto_Comp::FeedForward, Opto_Comp::FeedBack })
    {
        Compressor comp { mode, 8.0f, 12.0f, -6.0f };
        juce::AudioBuffer<float> buffer (2, blockSize);
        comp.runConstant (buffer, { 0.8f, -0.5f }, 0.2);
        ASSERT_GT (comp.lastLevel(), 0.1f);

        setPlain (comp.processor, "on_off", 0.0f);
        for (int n = 0; n < blockSize; ++n)
        {
            buffer.setSample (0, n, std::sin (0.1f * (float) n));
            buffer.setSample (1, n, 0.5f * std::cos (0.2f * (float) n));
        }
        const juce::AudioBuffer<float> input (buffer);
        comp.processor.processAudioBlock (buffer);

        // Exact equality means that the +12 and -6 dB gains are bypassed along with the
        // compression.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
                ASSERT_EQ (comp.audio().getSample (ch, n), input.getSample (ch, n));
        EXPECT_EQ (comp.level().getMagnitude (0, 0, blockSize), 0.0f);

        if (mode == Opto_Comp::FeedBack)
            continue; // the loop keeps its detector through a bypass

        // Back on: the gain stages resume at their settings without ramping from silence.
        setPlain (comp.processor, "on_off", 1.0f);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.01f, blockSize);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.01f, blockSize);
        comp.processor.processAudioBlock (buffer);
        // 0.01 at +12 dB is -28 dB, below the knee's lower edge of -13 dB at ratio 8, so just the
        // two gains remain: 0.01995. Were the detector still at the loud level from before the
        // bypass, about 14 dB of reduction would fail this.
        EXPECT_NEAR (comp.audio().getSample (0, 0), 0.01f * dbToGain (12.0f) * dbToGain (-6.0f), 1.0e-3f) << "mode " << mode;
    }
}

TEST (OptoComp, SwitchingModeRestartsTheOtherBranchFromRest)
{
    for (const auto [from, to] : { std::pair { Opto_Comp::FeedForward, Opto_Comp::FeedBack },
                                   std::pair { Opto_Comp::FeedBack, Opto_Comp::FeedForward } })
    {
        Compressor comp { from, 4.0f };
        juce::AudioBuffer<float> buffer (1, blockSize);
        comp.runConstant (buffer, { 1.0f }, 0.5);
        ASSERT_GT (comp.lastLevel(), 0.4f);

        setPlain (comp.processor, "mode", (float) to);
        comp.runConstant (buffer, { 1.0f }, 0.0);
        // The first block in the new mode: its first sample shows where the detector starts, its
        // last how far it got in 512 samples, about 10.7 ms. The old branch stood above 0.4, so a
        // level carried over would fail the first check.
        comp.processor.processAudioBlock (buffer);
        EXPECT_LT (comp.level().getSample (0, 0), 0.1f) << "the new branch's detector starts dark";
        EXPECT_GT (comp.lastLevel(), 0.4f) << "and rises at the attack time";
    }
}

TEST (OptoComp, UsesTheSharedOpticalLook)
{
    Opto_Comp first;
    Opto_Comp second;
    auto* lookAndFeel = first.getCustomLookAndFeel();
    ASSERT_NE (dynamic_cast<OptoLNF*> (lookAndFeel), nullptr);
    // Two processors must hand out the very same object, not two of the same type.
    EXPECT_EQ (second.getCustomLookAndFeel(), lookAndFeel);
    EXPECT_EQ (lookAndFeel, OptoLNF::getShared());
}
