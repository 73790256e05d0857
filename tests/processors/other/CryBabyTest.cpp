/*
 * Tests the wah processor from its settling routine up to whole runs in a bench. The bench creates
 * it under the name "Crying Child", with audio on port 0 and a level on port 1 in both directions.
 * The level comes from the cable if connected and otherwise from a follower on the audio; it moves
 * the pedal, whose position shapes the circuit. Tests of sound compare two runs or look for a
 * minimum magnitude, while the follower and the settling have exact rules that are rebuilt here.
 */
#include <thrum/processors/other/CryBaby.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double pi = 3.141592653589793;
constexpr int blockSize = 512;

juce::AudioBuffer<float> tone (double freqHz, float amplitude, int numSamples, int numChannels, double rate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, amplitude * (float) std::sin (2.0 * pi * freqHz * n / rate + ch));
    return buffer;
}

juce::AudioBuffer<float> constant (float value, int numSamples, int numChannels = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    return buffer;
}

// Exact comparison, with shapes compared first so that the indices fit both buffers. A NaN differs
// from everything, itself included, so buffers holding one never count as equal.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = 0; n < a.getNumSamples(); ++n)
            if (a.getSample (ch, n) != b.getSample (ch, n))
                return false;
    return true;
}
} // namespace

TEST (CryBaby, DescribesItself)
{
    CryBaby wah;
    // This name, not the class name, is what the benches below use to create the processor.
    EXPECT_EQ (wah.getName(), "Crying Child");
    EXPECT_EQ (wah.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (wah.getInputPortType (1), PortType::Level);
    EXPECT_EQ (wah.getOutputPortType (1), PortType::Level);
    EXPECT_EQ (wah.getUIOptions().backgroundColour, juce::Colour (0xFFDEDEDE));
    EXPECT_EQ (wah.getUIOptions().powerColour, juce::Colour (0xFFD40000));
    EXPECT_EQ (wah.getParametersDisabledWhenConnected().at (1), (juce::StringArray { "attack", "release" }));

    auto& vts = wah.getVTS();
    // The middle of the knob's travel gives 2 ms and 20 ms.
    EXPECT_NEAR (vts.getParameter ("attack")->convertFrom0to1 (0.5f), 2.0f, 0.01f);
    EXPECT_NEAR (vts.getParameter ("release")->convertFrom0to1 (0.5f), 20.0f, 0.1f);
    EXPECT_FLOAT_EQ (CryBaby::pedalPosition (0.0f), 0.1f);
    EXPECT_FLOAT_EQ (CryBaby::pedalPosition (1.0f), 0.99f);
    // The travel runs from 0.1 to 0.99. A quarter of the control already reaches the middle, 0.1 +
    // 0.89 * 0.5 = 0.545, as a square root would give; a straight line would give 0.3225.
    EXPECT_FLOAT_EQ (CryBaby::pedalPosition (0.25f), 0.545f);
}

TEST (CryBaby, CircuitRunsAtTwiceTheRateBelow88k2AndSettlesInPrepare)
{
    struct Case
    {
        double rate;
        double circuitRate;
    };
    // Two rates below 88.2 kHz, which are doubled, the limit itself, which is not, and one above.
    for (const auto c : { Case { 44100.0, 88200.0 }, Case { 48000.0, 96000.0 }, Case { 88200.0, 88200.0 }, Case { 96000.0, 96000.0 } })
    {
        ProcessorBench bench ("Crying Child", c.rate, blockSize);
        auto& wah = bench.processorAs<CryBaby>();
        EXPECT_EQ (wah.getCircuitRate(), c.circuitRate) << c.rate;
        EXPECT_TRUE (wah.didSettle()) << c.rate;
        EXPECT_FALSE (wah.getCircuit().getState (0).isZero()) << "charged to the operating point";
        EXPECT_EQ (wah.getCircuit().getState (1), wah.getCircuit().getState (0)) << "both channels settled";

        // Silence in right after prepare gives near silence out.
        bench.setInputConnected (1, false);
        bench.process ({ constant (0.0f, blockSize, 2) });
        EXPECT_LT (bench.getOutput (0).getMagnitude (0, blockSize), 2.0e-4f) << c.rate;
    }

    // A block of one sample settles in passes as long as those of a large block.
    ProcessorBench bench ("Crying Child", 48000.0, 1);
    EXPECT_TRUE (bench.processorAs<CryBaby>().didSettle());
}

TEST (CryBaby, SettlingIsBoundedAndStopsOnNonFiniteOutput)
{
    int passes = 0;
    // The callable stands for one pass and returns its peak, counting its calls as it goes. Peaks
    // that grow never fall below settledPeak, so the pass limit has to end the loop.
    EXPECT_FALSE (ferrox::wah::settleOnSilence (CryBaby::maxSettlingPasses, CryBaby::settledPeak, [&] { return std::pow (1.1, ++passes); }))
        << "a diverging circuit";
    EXPECT_EQ (passes, CryBaby::maxSettlingPasses);

    passes = 0;
    EXPECT_FALSE (ferrox::wah::settleOnSilence (CryBaby::maxSettlingPasses, CryBaby::settledPeak, [&] { return ++passes % 2 == 0 ? 1.0 : 0.5; }))
        << "an oscillating circuit";
    EXPECT_EQ (passes, CryBaby::maxSettlingPasses);

    passes = 0;
    // Comparisons with NaN are false, so a plain test against the threshold would run on to the
    // limit. The count of 3 shows that such a pass is detected on its own.
    EXPECT_FALSE (ferrox::wah::settleOnSilence (CryBaby::maxSettlingPasses, CryBaby::settledPeak, [&] { return ++passes == 3 ? std::nan ("") : 1.0; }));
    EXPECT_EQ (passes, 3) << "a non-finite pass ends the settling at once";

    passes = 0;
    EXPECT_TRUE (ferrox::wah::settleOnSilence (CryBaby::maxSettlingPasses, CryBaby::settledPeak, [&] { return std::pow (0.5, ++passes); }));
    // 2^-13 is about 1.22e-4, still too high, and 2^-14 about 6.1e-5.
    EXPECT_EQ (passes, 14); // 2^-14 is the first power of a half below 1e-4
}

TEST (CryBaby, LevelOutputCarriesTheLevelThatDroveThePedal)
{
    constexpr double rate = 48000.0;
    const int length = 4 * blockSize;
    const auto audio = tone (500.0, 0.3f, length, 2, rate);

    // The follower's rule on the mean magnitude, with the default attack 1 ms and release 25 ms.
    std::vector<float> followed ((size_t) length);
    {
        // At 48 kHz the attack coefficient is 1 - exp (-1 / 48), about 0.0206, and the release
        // coefficient 1 - exp (-1 / 1200), about 0.00083.
        const auto attack = 1.0f - std::exp (-1000.0f / (float) rate / 1.0f);
        const auto release = 1.0f - std::exp (-1000.0f / (float) rate / 25.0f);
        float y = 0.0f;
        bool rising = true;
        for (int n = 0; n < length; ++n)
        {
            const auto x = 0.5f * (std::abs (audio.getSample (0, n)) + std::abs (audio.getSample (1, n)));
            // The coefficient depends on the direction of the previous step, not on whether x is
            // above y now, so a change of direction takes effect one sample late. Updating the
            // flag before computing next would give other values.
            const auto next = y + (x - y) * (rising ? attack : release);
            rising = next > y;
            y = next;
            followed[(size_t) n] = y;
        }
    }

    // Different channels show that the cable's level is their mean, (0.8 + 0.2) / 2 = 0.5.
    auto levelCable = constant (0.8f, length, 2);
    juce::FloatVectorOperations::fill (levelCable.getWritePointer (1), 0.2f, length);

    struct Case
    {
        const char* name;
        bool cable, directControl;
    };
    for (const auto c : { Case { "Level cable", true, false }, Case { "own follower", false, false }, Case { "direct control", false, true } })
    {
        ProcessorBench bench ("Crying Child", rate, blockSize);
        bench.setParameter ("direct_control", c.directControl ? 1.0f : 0.0f);
        bench.setInputConnected (1, c.cable);
        // The cable's buffer is passed in all three cases; where the port is disconnected, its 0.5
        // must not appear on the output.
        const auto out = bench.run ({ audio, levelCable });
        // With direct control the pedal ignores the level, yet the follower still runs and its
        // level is still sent out.
        for (int n = 0; n < length; ++n)
            ASSERT_NEAR (out[1].getSample (0, n), c.cable ? 0.5f : followed[(size_t) n], 1.0e-5f) << c.name << " sample " << n;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_GT (out[0].getMagnitude (ch, length / 2, length / 2), 0.01f) << c.name << ": the wah plays";
    }
}

TEST (CryBaby, LevelMovesThePedalUnlessDirectControlIsOn)
{
    constexpr double rate = 48000.0;
    const int length = 8 * blockSize;
    const auto audio = tone (800.0, 0.1f, length, 1, rate);

    // A new bench for each run keeps circuit and follower state from carrying over, so any
    // difference between two runs comes from the arguments alone.
    const auto play = [&] (float level, bool directControl, float depth)
    {
        ProcessorBench bench ("Crying Child", rate, blockSize);
        bench.setParameter ("direct_control", directControl ? 1.0f : 0.0f);
        bench.setParameter ("depth", depth);
        bench.setParameter ("control_freq", 0.3f);
        return bench.run ({ audio, constant (level, length) })[0];
    };

    EXPECT_TRUE (sameSamples (play (0.0f, true, 0.5f), play (1.0f, true, 0.5f))) << "direct control: the pedal is Freq alone";
    EXPECT_FALSE (sameSamples (play (0.0f, false, 0.5f), play (1.0f, false, 0.5f))) << "the level opens the pedal";
    EXPECT_FALSE (sameSamples (play (0.0f, false, -1.0f), play (0.5f, false, -1.0f))) << "a negative depth closes it";

    // The pedal control clips to 0 .. 1: a level far past full travel sounds as full travel.
    EXPECT_TRUE (sameSamples (play (2.0f, false, 1.0f), play (50.0f, false, 1.0f)));
}

TEST (CryBaby, BypassAndMissingCables)
{
    ProcessorBench bench ("Crying Child", 48000.0, blockSize);
    const auto audio = tone (300.0, 0.5f, blockSize, 2, 48000.0);
    auto level = constant (0.9f, blockSize, 2);
    juce::FloatVectorOperations::fill (level.getWritePointer (1), 0.3f, blockSize);

    bench.setBypassed (true);
    bench.process ({ audio, level });
    EXPECT_TRUE (sameSamples (bench.getOutput (0), audio));
    // Bypass still averages the cable's channels: (0.9 + 0.3) / 2 = 0.6.
    EXPECT_FLOAT_EQ (bench.getOutput (1).getSample (0, 7), 0.6f);

    bench.setInputConnected (1, false);
    bench.process ({ audio });
    EXPECT_EQ (bench.getOutput (1).getMagnitude (0, 0, blockSize), 0.0f) << "bypassed, the follower does not run";

    bench.setBypassed (false);
    bench.setInputConnected (1, true);
    // Without an audio cable the output shrinks to one silent channel, although the buffer passed
    // still holds the tone, and the level cable keeps working.
    bench.setInputConnected (0, false);
    bench.process ({ audio, level });
    EXPECT_EQ (bench.getOutput (0).getNumChannels(), 1);
    EXPECT_EQ (bench.getOutput (0).getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_FLOAT_EQ (bench.getOutput (1).getSample (0, 7), 0.6f);
}

TEST (CryBaby, RecoversFromANonFiniteInput)
{
    // One rate at which the circuit runs doubled and one at which it runs directly.
    for (const auto rate : { 48000.0, 96000.0 })
    {
        ProcessorBench bench ("Crying Child", rate, blockSize);
        bench.setInputConnected (1, false);
        auto input = tone (400.0, 0.2f, 8 * blockSize, 2, rate);
        // Each channel gets its own kind of bad value, both within the first block of 512. In a
        // recursive filter or follower a NaN would otherwise stay in the state for good, as each
        // new value is computed from the last.
        input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        input.setSample (1, 300, std::numeric_limits<float>::infinity());
        const auto out = bench.run ({ input });
        for (int ch = 0; ch < 2; ++ch)
        {
            // Checking starts at sample 1024, which leaves the whole second block for the
            // recovery.
            for (int n = 2 * blockSize; n < 8 * blockSize; ++n)
                ASSERT_TRUE (std::isfinite (out[0].getSample (ch, n))) << rate << " channel " << ch << " sample " << n;
            // Finite samples alone could be plain silence, so the last block must also carry
            // signal.
            EXPECT_GT (out[0].getMagnitude (ch, 7 * blockSize, blockSize), 0.01f) << "plays again";
        }
    }
}
