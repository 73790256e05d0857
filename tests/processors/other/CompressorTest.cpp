/*
 * Tests the compressor at two levels. The gain computer is called directly through staticGain and
 * compared with a curve written independently in dB. The whole processor runs in a bench, where
 * input 0 is audio and input 1 a level cable, and output 0 is audio and output 1 the level in use.
 * Connecting or disconnecting the level port decides whether the gain follows the cable or the
 * built-in detector, so many tests set that first. Runs are long enough for parameter glides or
 * the detector to settle before the last sample is read.
 */
#include <thrum/processors/other/Compressor.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ferrox::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;

juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    return buffer;
}

/** The soft-knee static curve in dB, written from the levels in dB. */
double closedFormGainDB (double levelDB, double threshDB, double ratio, double kneeDB)
{
    // The first two branches also take every level when the knee is 0, so the division by the knee
    // below is never reached with 0. At the upper edge inKnee equals the knee and both formulas
    // give (1 / ratio - 1) * knee / 2, so the curve has no jump. At the threshold with ratio 4 and
    // knee 6, inKnee is 3 and the result is -0.75 / 12 * 9 = -0.5625 dB.
    const auto over = levelDB - threshDB;
    if (2.0 * over <= -kneeDB)
        return 0.0;
    if (2.0 * over >= kneeDB)
        return (1.0 / ratio - 1.0) * over;
    const auto inKnee = over + 0.5 * kneeDB;
    return -(1.0 - 1.0 / ratio) / (2.0 * kneeDB) * inKnee * inKnee;
}

// Takes the level as linear gain but the threshold and knee in dB. The knee bounds are worked out
// beforehand and passed in, and they must belong to the same threshold and knee as the other
// arguments.
float staticGain (float level, float threshDB, float ratio, float kneeDB)
{
    const auto threshold = juce::Decibels::decibelsToGain (threshDB);
    const auto [lower, upper] = Compressor::kneeBounds (threshold, kneeDB);
    return Compressor::computeGain (level, threshold, ratio, kneeDB, lower, upper);
}

struct Settings
{
    float threshDB = 0.0f;
    float ratio = 2.0f;
    float kneeDB = 6.0f;
};

void apply (ProcessorBench& bench, const Settings& settings)
{
    bench.setParameter ("thresh", settings.threshDB);
    bench.setParameter ("ratio", settings.ratio);
    bench.setParameter ("knee", settings.kneeDB);
}
} // namespace

TEST (Compressor, DescribesItself)
{
    Compressor comp;
    EXPECT_EQ (comp.getName(), "Compressor");
    EXPECT_EQ (comp.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (comp.getUIOptions().backgroundColour.getARGB(), 0xFFE7C300u);
    EXPECT_EQ (comp.getUIOptions().powerColour.getARGB(), 0xFF17FFFFu);
    EXPECT_EQ (comp.getUIOptions().description, "A dynamic range compressor.");
    EXPECT_EQ (comp.getUIOptions().paramIDsToSkip, juce::StringArray ({ "knee", "makeup" }));
    // Attack and release shape the detector, which a level cable replaces.
    EXPECT_EQ (comp.getParametersDisabledWhenConnected().at (Compressor::levelPort), juce::StringArray ({ "attack", "release" }));

    const auto text = [&comp] (const char* id, float value)
    {
        // getText expects a normalised value, hence the conversion from the plain one first.
        auto* param = comp.getVTS().getParameter (id);
        return param->getText (param->convertTo0to1 (value), 32);
    };
    EXPECT_EQ (text ("thresh", -12.0f), "-12.00 dB");
    EXPECT_EQ (text ("ratio", 4.0f), "4.00 : 1");
    EXPECT_EQ (text ("attack", 10.0f).trim(), "10.00 ms");
    // From milliseconds the text changes to seconds here: 1000 ms reads as 1.00 s.
    EXPECT_EQ (text ("release", 1000.0f).trim(), "1.00 s");
}

TEST (Compressor, GainComputerMatchesTheSoftKneeCurve)
{
    struct Row
    {
        float levelDB, threshDB, ratio, kneeDB;
    };
    // For instance, -21 dB into -20 dB is 2 dB inside the knee and gives -0.0625 * 4 = -0.25 dB,
    // while -10 dB lies 10 dB over and gives -7.5 dB. The row at -5 dB stays below its knee, which
    // begins at 6 - 6 = 0 dB, so its gain is 0 dB.
    const Row rows[] = {
        { -40.0f, -20.0f, 4.0f, 6.0f }, // well below
        { -23.0f, -20.0f, 4.0f, 6.0f }, // lower knee edge
        { -21.0f, -20.0f, 4.0f, 6.0f }, // in the knee
        { -20.0f, -20.0f, 4.0f, 6.0f }, // at the threshold
        { -18.5f, -20.0f, 4.0f, 6.0f }, // upper half of the knee
        { -10.0f, -20.0f, 4.0f, 6.0f }, // above
        { 6.0f, 0.0f, 4.0f, 0.0f }, // hard knee
        { -1.0f, 0.0f, 10.0f, 18.0f }, // wide knee, steep ratio
        { 3.0f, -30.0f, 10.0f, 18.0f },
        { -5.0f, 6.0f, 2.0f, 12.0f },
        { 0.0f, -6.0f, 1.5f, 3.0f },
    };

    for (const auto& row : rows)
    {
        const auto gain = staticGain (juce::Decibels::decibelsToGain (row.levelDB), row.threshDB, row.ratio, row.kneeDB);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), closedFormGainDB (row.levelDB, row.threshDB, row.ratio, row.kneeDB), 1.0e-3)
            << row.levelDB << " dB into " << row.threshDB << " dB, " << row.ratio << " : 1, knee " << row.kneeDB;
    }

    // With the threshold at gain 1 and no knee, the gain is level ^ (1 / ratio - 1), so a level of
    // 2 gives 2 ^ -0.75, about 0.595. Below the threshold the gain must be exactly 1, not just
    // close to it.
    EXPECT_NEAR (staticGain (2.0f, 0.0f, 4.0f, 0.0f), std::pow (2.0f, -0.75f), 1.0e-6f);
    EXPECT_EQ (staticGain (0.5f, 0.0f, 4.0f, 0.0f), 1.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (staticGain (1.0f, 0.0f, 4.0f, 6.0f)), -0.5625f, 1.0e-4f);
}

TEST (Compressor, RatioOneIsUnityEverywhere)
{
    // At ratio 1 the slope 1 / ratio - 1 is 0, so the curve must be flat below, inside and above
    // the knee alike.
    for (const auto threshDB : { -30.0f, -12.0f, 0.0f, 6.0f })
        for (const auto kneeDB : { 0.0f, 6.0f, 18.0f })
            for (const auto levelDB : { -60.0f, -30.0f, -6.0f, 0.0f, 6.0f, 20.0f })
                EXPECT_NEAR (staticGain (juce::Decibels::decibelsToGain (levelDB), threshDB, 1.0f, kneeDB), 1.0f, 1.0e-6f)
                    << levelDB << " dB, threshold " << threshDB << ", knee " << kneeDB;
}

TEST (Compressor, ALevelCableReplacesTheDetector)
{
    // The audio is quiet but the cable says 2.0: the gain is the cable's, once the glides settle.
    ProcessorBench bench ("Compressor", fs, blockSize);
    apply (bench, { 0.0f, 4.0f, 0.0f });
    const auto outputs = bench.run ({ constant (2, 48000, 0.25f), constant (1, 48000, 2.0f) });

    const auto last = outputs[0].getNumSamples() - 1;
    ASSERT_EQ (outputs[0].getNumChannels(), 2);
    // Audio at 0.25 lies under the threshold of gain 1, so a detector listening to it would leave
    // 0.25. The cable's 2.0 brings it to about 0.149.
    EXPECT_NEAR (outputs[0].getSample (0, last), 0.25f * std::pow (2.0f, -0.75f), 1.0e-5f);
    EXPECT_EQ (outputs[0].getSample (0, last), outputs[0].getSample (1, last));
    EXPECT_EQ (outputs[1].getNumChannels(), 1);
    EXPECT_EQ (outputs[1].getSample (0, last), 2.0f);

    // A cable above the limit is clipped before the gain computer and on the level output.
    const auto loud = bench.run ({ constant (1, 9600, 0.25f), constant (1, 9600, 20.0f) });
    // The expected gain below takes the limit as 10: 10 ^ -0.75 is about 0.178, whereas an
    // unclipped 20 would give about 0.106.
    EXPECT_EQ (loud[1].getSample (0, 9599), Compressor::maxLevelInput);
    EXPECT_NEAR (loud[0].getSample (0, 9599), 0.25f * std::pow (10.0f, -0.75f), 1.0e-5f);
}

TEST (Compressor, AttackAndReleaseTimesOnSteps)
{
    // A step of 1 reaches 1 - 1/e after the attack time; a step back reaches 1/e after the release time.
    for (const auto [attackMs, releaseMs] : { std::pair { 10.0f, 100.0f }, std::pair { 2.0f, 40.0f }, std::pair { 50.0f, 500.0f } })
    {
        ProcessorBench bench ("Compressor", fs, blockSize);
        bench.setParameter ("attack", attackMs);
        bench.setParameter ("release", releaseMs);
        // Without the cable the detector runs, and the level output shows its state directly.
        bench.setInputConnected (Compressor::levelPort, false);

        // At 48 kHz, 10 ms is 480 samples, so index 479 is read: the level after exactly 480
        // steps, about 0.632.
        const auto riseSamples = (int) (attackMs * 0.001f * fs);
        const auto settle = (int) fs;
        auto input = constant (1, 2 * settle, 1.0f);
        // The first second holds the step up and the second one the step down. The longest attack,
        // 50 ms, fits 20 times into the rise, so the fall starts from a settled level.
        input.clear (0, settle, settle);
        const auto level = bench.run ({ input })[1];

        EXPECT_NEAR (level.getSample (0, riseSamples - 1), 1.0f - std::exp (-1.0f), 2.0e-3f) << attackMs;
        const auto fallSamples = (int) (releaseMs * 0.001f * fs);
        // The fall is measured relative to the level actually reached, so that a small remainder
        // of the rise does not count as a release error.
        const auto top = level.getSample (0, settle - 1);
        EXPECT_NEAR (level.getSample (0, settle + fallSamples - 1) / top, std::exp (-1.0f), 2.0e-3f) << releaseMs;
    }
}

TEST (Compressor, StereoFollowsTheMeanOfTheRectifiedChannels)
{
    ProcessorBench bench ("Compressor", fs, blockSize);
    apply (bench, { -12.0f, 4.0f, 0.0f });
    bench.setInputConnected (Compressor::levelPort, false);
    auto input = constant (2, 48000, 0.5f);
    // Opposite signs tell the mean of magnitudes, 0.5, from the magnitude of the mean, which would
    // be 0 and cause no compression.
    juce::FloatVectorOperations::fill (input.getWritePointer (1), -0.5f, 48000);
    const auto outputs = bench.run ({ input });

    // A level of 0.5 is about -6.02 dB, 5.98 dB over the threshold, so the gain is about -4.48 dB
    // or 0.597. Both channels get this one gain and keep their signs.
    const auto expectedGain = staticGain (0.5f, -12.0f, 4.0f, 0.0f);
    EXPECT_NEAR (outputs[1].getSample (0, 47999), 0.5f, 1.0e-5f);
    EXPECT_NEAR (outputs[0].getSample (0, 47999), 0.5f * expectedGain, 1.0e-5f);
    EXPECT_NEAR (outputs[0].getSample (1, 47999), -0.5f * expectedGain, 1.0e-5f);
}

TEST (Compressor, MakeupGainAfterTheCompression)
{
    ProcessorBench bench ("Compressor", fs, blockSize);
    apply (bench, { 0.0f, 4.0f, 0.0f });
    bench.setParameter ("makeup", 6.0f);
    const auto outputs = bench.run ({ constant (1, 24000, 0.5f), constant (1, 24000, 2.0f) });
    // The cable sets a gain of about 0.595 and 6 dB of makeup multiplies it by about 1.995, so 0.5
    // comes out near 0.593.
    EXPECT_NEAR (outputs[0].getSample (0, 23999), 0.5f * std::pow (2.0f, -0.75f) * juce::Decibels::decibelsToGain (6.0f), 1.0e-5f);
}

TEST (Compressor, PortsWithoutCables)
{
    ProcessorBench bench ("Compressor", fs, blockSize);

    // Only the level cable: one silent audio channel, the cable's average on the level output.
    bench.setInputConnected (Compressor::audioPort, false);
    // The two cable channels average to (0.3 + 0.5) / 2 = 0.4. The audio buffer passed below keeps
    // the cable in second place, and its 0.7 must not reach the output.
    auto levelIn = constant (2, blockSize, 0.3f);
    juce::FloatVectorOperations::fill (levelIn.getWritePointer (1), 0.5f, blockSize);
    bench.process ({ constant (1, blockSize, 0.7f), levelIn });
    EXPECT_EQ (bench.getOutput (0).getNumChannels(), 1);
    EXPECT_EQ (bench.getOutput (0).getMagnitude (0, blockSize), 0.0f);
    EXPECT_NEAR (bench.getOutput (1).getSample (0, 10), 0.4f, 1.0e-6f);

    // Neither cable (the graph then never reaches it, so it runs alone): both outputs silent.
    Compressor alone;
    // Used without the bench, the processor has to be prepared by hand before its first block.
    alone.prepareProcessing (fs, blockSize);
    auto block = constant (1, blockSize, 0.7f);
    alone.processAudioBlock (block);
    EXPECT_EQ (alone.getOutputBuffer (0)->getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (alone.getOutputBuffer (1)->getMagnitude (0, blockSize), 0.0f);
}

TEST (Compressor, ACableFreezesTheDetectorWhereItStood)
{
    ProcessorBench bench ("Compressor", fs, blockSize);
    bench.setInputConnected (Compressor::levelPort, false);
    bench.run ({ constant (1, 4800, 0.5f) });
    // After 100 ms, ten times the default attack, the level is close to 0.5. The bench still holds
    // the last block of the run, so its final sample is where the detector stopped.
    const auto frozen = bench.getOutput (1).getSample (0, blockSize - 1);

    bench.setInputConnected (Compressor::levelPort, true);
    // Silence on the audio would pull a running detector down and the cable's 0.9 would pull it
    // up. Neither may move the stored level.
    bench.run ({ constant (1, 4800, 0.0f), constant (1, 4800, 0.9f) });

    // Back on the follower: it continues from the frozen level, towards the new input.
    bench.setInputConnected (Compressor::levelPort, false);
    // A single sample makes the output exactly one step of the detector. With the 10 ms attack
    // that step covers 1 - exp (-1 / 480), about 0.2 percent, of the remaining distance.
    bench.process ({ constant (1, 1, 0.5f) }, 0, 1);
    EXPECT_NEAR (bench.getOutput (1).getSample (0, 0), frozen + (0.5f - frozen) * (1.0f - std::exp (-1000.0f / (10.0f * 48000.0f))), 1.0e-6f);
}

TEST (Compressor, BypassPassesAudioAndTheLevelCableUnchanged)
{
    ProcessorBench bench ("Compressor", fs, blockSize);
    // Settings that would compress heavily, so that equal samples prove the gain stage was
    // skipped.
    apply (bench, { -30.0f, 10.0f, 0.0f });
    bench.setBypassed (true);

    auto audio = bench.makeInputs (TestSignal::Noise, 2, blockSize)[0];
    bench.process ({ audio, constant (1, blockSize, 20.0f) });

    const auto& out = bench.getOutput (0);
    ASSERT_EQ (out.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (out.getSample (ch, n), audio.getSample (ch, n));
    // Bypassed, the cable's 20.0 is not clipped to maxLevelInput as it is in normal processing.
    EXPECT_EQ (bench.getOutput (1).getSample (0, 0), 20.0f);

    bench.setInputConnected (Compressor::levelPort, false);
    bench.process ({ audio });
    // With neither a cable nor a running detector there is no level to pass on, so the output is
    // silent.
    EXPECT_EQ (bench.getOutput (1).getMagnitude (0, blockSize), 0.0f);
}
