#include <gtest/gtest.h>

#include <thrum/processors/drive/MuffClipper.h>

#include <dsp/SineFit.h>
#include <support/ProcessorBench.h>

#include <random>

namespace
{
using ferrox::test::setParameter;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;

/** Runs numBlocks blocks of a stereo signal made by signal (sampleIndex) through the processor; returns channel 0. */
template <typename Signal>
std::vector<float> play (MuffClipper& proc, int numBlocks, Signal&& signal, int numChannels = 2)
{
    std::vector<float> y;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            const auto x = signal (b * blockSize + n);
            for (int ch = 0; ch < numChannels; ++ch)
                block.setSample (ch, n, x);
        }
        proc.processAudio (block);
        y.insert (y.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return y;
}

auto sine (float amplitude, double freqHz = 220.0)
{
    return [=] (int n) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * n / fs); };
}

TEST (MuffClipper, LayoutIdentityAndOptions)
{
    MuffClipper proc;
    EXPECT_EQ (proc.getName(), "Muff Clipper");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);

    juce::StringArray ids, names;
    for (auto* p : proc.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
        {
            ids.add (withId->getParameterID());
            names.add (withId->getName (100));
        }
    EXPECT_EQ (ids, (juce::StringArray { "on_off", "sustain", "harmonics", "smoothing", "clip2", "clip1", "level", "high_q" }));
    EXPECT_EQ (names, (juce::StringArray { "On/Off", "Gain", "Harm.", "Smooth", "+Clip", "-Clip", "Level", "High Quality" }));

    EXPECT_EQ (proc.getVTS().getParameter ("high_q")->getValue(), 1.0f);
    EXPECT_EQ (proc.getNumIterations(), 8);
    EXPECT_EQ (proc.getPopupMenuParams(), juce::StringArray { "high_q" });
    setParameter (proc, "high_q", 0.0f);
    EXPECT_EQ (proc.getNumIterations(), 4);

    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff7c7c7cu);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffff2121u);
    EXPECT_EQ (proc.getUIOptions().description, "Fuzz effect based on a single drive stage from the Electro-Harmonix Big Muff Pi.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
}

/**
    The stage and the DC blocker start at rest on the stage's bias and the
    settling run in prepare does the rest, so silence plays as silence from
    the first block at every rate: no step, no ramp, and no residue of the
    bias (the DC blocker runs in double precision, whose rounding at a pole
    within 1e-4 of 1 is still far below hearing).
*/
TEST (MuffClipper, SilenceSettlesToSilenceAfterPrepare)
{
    for (const double rate : { 44100.0, 96000.0, 768000.0 })
    {
        MuffClipper proc;
        proc.prepareProcessing (rate, blockSize);
        const auto y = play (proc, 4, [] (int) { return 0.0f; });
        for (auto v : y)
            ASSERT_LT (std::abs (v), 1.0e-6f) << rate;
    }
}

TEST (MuffClipper, LevelAtItsMinimumGivesExactZeros)
{
    MuffClipper proc;
    setParameter (proc, "level", 0.0f);
    setParameter (proc, "sustain", 1.0f);
    proc.prepareProcessing (fs, blockSize);
    for (auto y : play (proc, 8, sine (1.0f)))
        ASSERT_EQ (y, 0.0f);
}

/**
    "-Clip" sets the exponent of the diode that limits the negative output
    half-wave, "+Clip" that of the positive one: a diode at -1 drops out, so
    its half-wave swings further than the other.
*/
TEST (MuffClipper, EachClipControlShapesItsHalfWave)
{
    struct Case
    {
        float clip1, clip2;
        int expectedSign; // of |positive peak| - |negative peak|
    };
    for (const auto& c : { Case { -1.0f, 0.0f, -1 }, Case { 0.0f, -1.0f, 1 }, Case { 1.0f, 0.0f, 1 }, Case { 0.0f, 1.0f, -1 } })
    {
        MuffClipper proc;
        setParameter (proc, "clip1", c.clip1);
        setParameter (proc, "clip2", c.clip2);
        setParameter (proc, "sustain", 1.0f);
        proc.prepareProcessing (fs, blockSize);
        const auto y = play (proc, 30, sine (0.5f));
        const auto [lo, hi] = std::minmax_element (y.begin() + 20 * blockSize, y.end());
        const auto asymmetry = std::abs (*hi) - std::abs (*lo);
        EXPECT_GT (std::abs (asymmetry), 0.02f * (*hi - *lo)) << c.clip1 << ", " << c.clip2;
        EXPECT_EQ (asymmetry > 0.0f ? 1 : -1, c.expectedSign) << c.clip1 << ", " << c.clip2;
    }

    // Equal exponents clip both half-waves alike.
    MuffClipper proc;
    setParameter (proc, "sustain", 1.0f);
    proc.prepareProcessing (fs, blockSize);
    const auto y = play (proc, 30, sine (0.5f));
    const auto [lo, hi] = std::minmax_element (y.begin() + 20 * blockSize, y.end());
    EXPECT_LT (std::abs (std::abs (*hi) - std::abs (*lo)), 0.01f * (*hi - *lo));
}

/** Only the iteration count differs between the quality modes: the converged outputs agree. */
TEST (MuffClipper, HighQualityChangesOnlyTheNewtonSteps)
{
    MuffClipper high, normal;
    setParameter (normal, "high_q", 0.0f);
    high.prepareProcessing (fs, blockSize);
    normal.prepareProcessing (fs, blockSize);
    const auto a = play (high, 10, sine (0.3f));
    const auto b = play (normal, 10, sine (0.3f));
    double difference = 0.0, energy = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
    {
        difference += juce::square ((double) a[n] - b[n]);
        energy += juce::square ((double) a[n]);
    }
    EXPECT_GT (energy, 1.0);
    EXPECT_LT (difference / energy, 1.0e-4);
}

TEST (MuffClipper, MonoBlockUsesChannelZeroOnly)
{
    MuffClipper proc;
    proc.prepareProcessing (fs, blockSize);
    const auto before = proc.getStage();
    play (proc, 2, sine (0.3f), 1);
    EXPECT_NE (proc.getStage().s[0], before.s[0]);
    EXPECT_EQ (proc.getStage().v[1], before.v[1]);
    EXPECT_EQ (proc.getStage().s[1], before.s[1]);
    EXPECT_EQ (proc.getStage().coupling[1].z, before.coupling[1].z);
}

/**
    Every parameter at each extreme, with full-scale squares, +-10 noise and
    DC steps: the output stays finite and a quiet tone afterwards plays
    finite and audible, so nothing non-finite stayed in the stage.
*/
TEST (MuffClipper, HotInputsAtEveryExtremeStayFinite)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    std::vector<std::vector<Setting>> settings;
    for (const auto& s : std::vector<Setting> { { "sustain", 0.0f }, { "sustain", 1.0f }, { "harmonics", 0.0f }, { "harmonics", 1.0f },
                                                { "smoothing", -1.0f }, { "smoothing", 1.0f }, { "clip1", -1.0f }, { "clip1", 1.0f },
                                                { "clip2", -1.0f }, { "clip2", 1.0f }, { "level", 0.0f }, { "level", 1.0f },
                                                { "high_q", 0.0f }, { "high_q", 1.0f } })
        settings.push_back ({ s });
    settings.push_back ({ { "sustain", 1.0f }, { "harmonics", 1.0f }, { "clip1", 1.0f }, { "clip2", 1.0f }, { "smoothing", -1.0f }, { "level", 1.0f } });
    settings.push_back ({ { "sustain", 1.0f }, { "harmonics", 1.0f }, { "clip1", 1.0f }, { "clip2", -1.0f }, { "high_q", 0.0f } });

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-10.0f, 10.0f);
    const std::vector<std::pair<const char*, std::function<float (int)>>> signals {
        { "square", [] (int n) { return (n / 55) % 2 == 0 ? 1.0f : -1.0f; } },
        { "noise", [&] (int) { return noise (rng); } },
        { "DC steps", [] (int n) { return (n / 2000) % 2 == 0 ? 10.0f : -10.0f; } },
    };

    for (const auto& setting : settings)
        for (const auto& [signalName, signal] : signals)
        {
            MuffClipper proc;
            for (const auto& s : setting)
                setParameter (proc, s.id, s.value);
            proc.prepareProcessing (fs, blockSize);
            const auto trace = juce::String (setting.front().id) + " " + juce::String (setting.front().value) + " (" + juce::String (setting.size())
                               + " settings), " + signalName;
            for (auto y : play (proc, 12, signal))
                ASSERT_TRUE (std::isfinite (y)) << trace;

            const auto after = play (proc, 12, sine (0.1f));
            for (auto y : after)
                ASSERT_TRUE (std::isfinite (y)) << trace;
            const auto& stage = proc.getStage();
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_TRUE (std::isfinite (stage.v[(size_t) ch]) && std::isfinite (stage.s[(size_t) ch])) << trace;
        }
}
} // namespace
