#include <thrum/processors/drive/OpScream.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace ferrox::test;
using Stage = ferrox::drive::OpScreamStage;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;
constexpr int audioOut = 0;
constexpr int levelOut = 1;

juce::AudioBuffer<float> constant (float value, int numSamples, int numChannels = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return false;
    return true;
}

void expectStagesAtRest (const OP_Scream& proc)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& stage = proc.getStage (ch);
        EXPECT_NEAR (stage.s2 / (Stage::bias * stage.G2), 1.0, 1.0e-3) << "channel " << ch << ": the 47 nF capacitor holds the bias";
        EXPECT_NEAR (stage.s1, 0.0, 1.0e-6) << "channel " << ch;
        EXPECT_NEAR (stage.Vd, 0.0, 1.0e-3) << "channel " << ch;
    }
}

/** First sample index at which the signal reaches the threshold (rising), linearly interpolated. */
double crossingTime (const float* x, int numSamples, float threshold)
{
    for (int n = 1; n < numSamples; ++n)
        if (x[n - 1] < threshold && x[n] >= threshold)
            return (n - 1) + (threshold - x[n - 1]) / (x[n] - x[n - 1]);
    return -1.0;
}
} // namespace

TEST (OpScream, DescribesItselfAndStartsAtItsDefaults)
{
    OP_Scream proc;
    EXPECT_EQ (proc.getName(), "VU Rurudo");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    ASSERT_EQ (proc.getNumInputs(), 2);
    ASSERT_EQ (proc.getNumOutputs(), 2);
    EXPECT_EQ (proc.getInputPortType (0), PortType::Audio);
    EXPECT_EQ (proc.getInputPortType (1), PortType::Level);
    EXPECT_EQ (proc.getOutputPortType (0), PortType::Audio);
    EXPECT_EQ (proc.getOutputPortType (1), PortType::Level);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF000000u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF7DF9FFu);
    EXPECT_NE (proc.getUIOptions().image, nullptr);
    EXPECT_EQ (proc.getUIOptions().description, "A custom-designed opto-coupled overdrive distortion.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
    EXPECT_NE (proc.getCustomLookAndFeel(), nullptr);

    for (const auto* id : { "distortion", "voice", "speed" })
        EXPECT_FLOAT_EQ (proc.getVTS().getRawParameterValue (id)->load(), 0.5f) << id;
}

/**
    The signals that used to blow the diode solve up (single precision
    Newton without a step limit): everything stays finite through the warm-up
    and the stream, and the stream is not silenced.
*/
TEST (OpScream, StaysFiniteThroughWarmUpAndStreamForHardSignals)
{
    constexpr int length = 24000;
    juce::Random random (48);
    juce::AudioBuffer<float> step (2, length), noise (2, length), square (2, length);
    for (int n = 0; n < length; ++n)
        for (int ch = 0; ch < 2; ++ch)
        {
            step.setSample (ch, n, n < 100 ? 0.0f : 1.0f);
            noise.setSample (ch, n, 0.5f * random.nextFloat() - 0.25f);
            square.setSample (ch, n, ((n / 200) % 2 == 0) == (ch == 0) ? 1.0f : -1.0f);
        }

    const std::pair<const char*, const juce::AudioBuffer<float>*> signals[] = { { "unit step", &step }, { "noise", &noise }, { "square", &square } };
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto voice : { 0.0f, 0.5f, 1.0f })
        {
            ProcessorBench bench ("VU Rurudo", rate, 512);
            bench.setParameter ("voice", voice);
            bench.prepare (rate, 512); // the warm-up at this voice
            expectStagesAtRest (bench.processorAs<OP_Scream>());

            for (const auto& [name, signal] : signals)
            {
                SCOPED_TRACE (testing::Message() << name << " at " << rate << " Hz, voice " << voice);
                const auto outputs = bench.run ({ *signal });
                ASSERT_TRUE (allFinite (outputs[audioOut]));
                ASSERT_TRUE (allFinite (outputs[levelOut]));
                EXPECT_GT (outputs[audioOut].getMagnitude (0, length), 0.05f);
                EXPECT_LT (outputs[audioOut].getMagnitude (0, length), 2.0f);

                // A held input leaves no DC behind the high-pass.
                if (signal == &step)
                    EXPECT_LT (outputs[audioOut].getMagnitude (length - 480, 480), 1.0e-3f);
            }
        }
}

/** The warm-up ends for a block size of 0 and at any voice leaves the capacitors charged to the bias. */
TEST (OpScream, WarmUpEndsForAnyBlockSizeAtTheBiasPoint)
{
    for (const auto blocks : { 0, 1, 64, 4096 })
        for (const auto voice : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "block " << blocks << ", voice " << voice);
            OP_Scream proc;
            setParameter (proc, "voice", voice);
            proc.prepare (44100.0, blocks);
            expectStagesAtRest (proc);
        }
}

/**
    Far below the diodes' knee the stage is linear, and its trapezoidal
    capacitors make it the bilinear transform of the circuit: the coupling
    high-pass, the non-inverting gain 1 + Zf / Zg with Zf the cell resistance,
    51 pF and the diodes' small-signal conductance in parallel and Zg the
    voice resistor with 47 nF, then the 35 Hz high-pass. A silent Level cable
    holds the cell dark, so "distortion" alone sets the feedback resistance.
*/
TEST (OpScream, SmallSignalGainFollowsTheCircuitsResponse)
{
    struct Row
    {
        float distortion, voice;
        double freqHz;
    };
    const Row rows[] = {
        { 0.0f, 1.0f, 1000.0 }, // 25 kOhm over 1 kOhm
        { 0.0f, 0.0f, 1000.0 }, // 25 kOhm over 11 kOhm
        { 1.0f, 0.5f, 200.0 },
        { 0.5f, 1.0f, 3000.0 },
    };

    constexpr double amplitude = 1.0e-5;
    constexpr int length = 24000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "distortion " << row.distortion << ", voice " << row.voice << ", " << row.freqHz << " Hz");
        ProcessorBench bench ("VU Rurudo", fs, blockSize);
        bench.setParameter ("distortion", row.distortion);
        bench.setParameter ("voice", row.voice);
        bench.prepare (fs, blockSize);

        const auto sine = makeSine (length, row.freqHz / fs, amplitude);
        juce::AudioBuffer<float> input (1, length);
        input.copyFrom (0, 0, sine.data(), length);
        const auto output = bench.run ({ input })[audioOut];
        const auto measured = fitSine (output.getReadPointer (0) + length / 2, length / 2, row.freqHz / fs).amplitude;

        const auto w = twoPi * row.freqHz / fs;
        const std::complex<double> s { 0.0, 2.0 * fs * std::tan (0.5 * w) };
        const auto Rv = (1.0 - row.voice * row.voice) * 10000.0 + 1000.0;
        const auto GL = 1.0 / (550000.0 * std::sqrt (0.5 * row.distortion) + 25000.0);
        const auto Zf = 1.0 / (GL + s * 51.0e-12 + Stage::diodeCurrentSlope);
        const auto Zg = Rv + 1.0 / (s * 47.0e-9);
        const auto coupling = s * 0.01 / (1.0 + s * 0.01);
        const auto t = 1.0 / std::tan (juce::MathConstants<double>::pi * OP_Scream::highPassHz / fs);
        const auto z1 = std::polar (1.0, -w);
        const auto highPass = (t / (1.0 + t)) * (1.0 - z1) / (1.0 + (1.0 - t) / (1.0 + t) * z1);
        const auto expected = std::abs (0.2 * coupling * (1.0 + Zf / Zg) * highPass);

        EXPECT_NEAR (juce::Decibels::gainToDecibels (measured / amplitude), juce::Decibels::gainToDecibels (expected), 0.05);
    }
}

TEST (OpScream, MonoStaysMonoAndStereoStereo)
{
    for (const auto channels : { 1, 2 })
    {
        ProcessorBench bench ("VU Rurudo", fs, blockSize);
        const auto outputs = bench.run (bench.makeInputs (TestSignal::Sine, channels, 4800, 0.5f));
        EXPECT_EQ (outputs[audioOut].getNumChannels(), channels);
        EXPECT_EQ (outputs[levelOut].getNumChannels(), 1);
    }
}

/** A Level cable replaces the cell: clipped to 0..1 while processing, passed on unclipped while bypassed. */
TEST (OpScream, LevelInputIsClippedWhileProcessingAndPassedWhileBypassed)
{
    struct Row
    {
        float in, processed;
    };
    const Row rows[] = { { 1.5f, 1.0f }, { -0.5f, 0.0f }, { 0.3f, 0.3f }, { 0.0f, 0.0f } };
    for (const auto bypassed : { false, true })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (testing::Message() << row.in << (bypassed ? " bypassed" : " processing"));
            ProcessorBench bench ("VU Rurudo", fs, blockSize);
            bench.setBypassed (bypassed);
            const auto outputs = bench.run ({ constant (0.5f, 2400, 2), constant (row.in, 2400) });
            const auto expected = bypassed ? row.in : row.processed;
            const auto range = outputs[levelOut].findMinMax (0, 0, 2400);
            EXPECT_EQ (range.getStart(), expected);
            EXPECT_EQ (range.getEnd(), expected);
            EXPECT_EQ (bench.processorAs<OP_Scream>().getCell().state, 0.0f);

            // Bypassed, the audio passes unchanged.
            if (bypassed)
                EXPECT_EQ (outputs[audioOut].getSample (1, 1234), 0.5f);
        }
}

/**
    Without a Level cable the cell follows a quarter of the channel mean as a
    one-pole (no level skew): its rise time is the attack law's and its fall
    time the release law's, 5 ms and 100 ms at speed 1, 1 s and 10 s at 0.
*/
TEST (OpScream, CellTimesFollowTheSpeedLaws)
{
    struct Row
    {
        float speed;
        double attackSeconds, releaseSeconds;
    };
    for (const auto& row : { Row { 1.0f, 0.005, 0.1 }, Row { 0.0f, 1.0, 10.0 } })
    {
        SCOPED_TRACE (testing::Message() << "speed " << row.speed);
        ProcessorBench bench ("VU Rurudo", fs, blockSize);
        bench.setParameter ("speed", row.speed);
        bench.setInputConnected (1, false);

        // Channels 0.6 and 1.0: the mean is 0.8, the cell's target 0.2.
        const auto riseLength = (int) (2.0 * row.attackSeconds * fs);
        juce::AudioBuffer<float> rise (2, riseLength);
        juce::FloatVectorOperations::fill (rise.getWritePointer (0), 0.6f, riseLength);
        juce::FloatVectorOperations::fill (rise.getWritePointer (1), 1.0f, riseLength);
        const auto risen = bench.run ({ rise })[levelOut];
        // The cell's exponential is an approximation, whose error grows as
        // T / tau shrinks: the expected times use the cell's own per-sample factor.
        const auto effectiveTime = [] (double seconds) {
            return -1.0 / (fs * std::log ((double) ferrox::opto::fastExp ((float) (-1.0 / (fs * seconds)))));
        };
        const auto riseTime = crossingTime (risen.getReadPointer (0), riseLength, 0.2f * (1.0f - std::exp (-1.0f))) / fs;
        EXPECT_NEAR (riseTime / effectiveTime (row.attackSeconds), 1.0, 0.01);
        EXPECT_NEAR (riseTime / row.attackSeconds, 1.0, 0.05);

        const auto fallLength = (int) (0.2 * row.releaseSeconds * fs);
        const auto fallen = bench.run ({ constant (0.0f, fallLength, 2) })[levelOut];
        const auto start = risen.getSample (0, riseLength - 1);
        const auto end = fallen.getSample (0, fallLength - 1);
        const auto fallTime = (fallLength / fs) / std::log (start / end);
        EXPECT_NEAR (fallTime / effectiveTime (row.releaseSeconds), 1.0, 0.01);
        EXPECT_NEAR (fallTime / row.releaseSeconds, 1.0, 0.05);
    }
}

/**
    With the audio cable gone the Audio output is one silent channel, while
    the Level output decays to 0. (The graph only runs a processor that a
    cable reaches, so the routine is called here as a block call would.)
*/
TEST (OpScream, WithoutAudioInputTheOutputIsSilentAndTheLevelDecays)
{
    ProcessorBench bench ("VU Rurudo", fs, blockSize);
    bench.setParameter ("speed", 1.0f);
    bench.setInputConnected (1, false);
    bench.run ({ constant (0.8f, 4800, 2) });
    auto& proc = bench.processorAs<OP_Scream>();
    const auto before = proc.getCell().state;
    EXPECT_GT (before, 0.15f);

    bench.setInputConnected (0, false);
    std::vector<float> level;
    auto block = constant (0.8f, blockSize, 2);
    for (int b = 0; b < 100; ++b)
    {
        proc.processAudio (block);
        const auto* audio = proc.getOutputBuffer (audioOut);
        ASSERT_EQ (audio->getNumChannels(), 1);
        ASSERT_EQ (audio->getMagnitude (0, blockSize), 0.0f);
        const auto* out = proc.getOutputBuffer (levelOut)->getReadPointer (0);
        level.insert (level.end(), out, out + blockSize);
    }

    EXPECT_LT (level[0], before);
    for (size_t n = 1; n < level.size(); ++n)
        ASSERT_LE (level[n], level[n - 1] + 1.0e-30f) << n;
    EXPECT_LT (level.back(), 1.0e-4f * before);
}
