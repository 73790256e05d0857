#include <gtest/gtest.h>

#include <thrum/processors/drive/RariveDevar.h>
#include <thrum/processors/drive/RariveDevarAmp.h>

#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>

namespace
{
using ferrox::test::setParameter;
using Amp = ferrox::drive::RariveDevarAmp;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;

/** A 220 Hz tone with some seeded noise, a different one per channel. */
juce::AudioBuffer<float> testSignal (int channels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::Random random (17);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, amplitude * (std::sin (0.0288f * (float) n + 1.3f * (float) ch) + 0.2f * (random.nextFloat() - 0.5f)));
    return buffer;
}

/** Runs a whole signal through the processor in blocks of blockSize. */
void play (RariveDevar& proc, juce::AudioBuffer<float>& signal)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        proc.processAudio (block);
    }
}

/** Solves y + 0.099 f (10 (x + d y)) = 0 by bisection; false when the curve's step at |u| = 7.5 leaves no root. */
bool convergedSolve (double x, double d, double& y)
{
    const auto residual = [&] (double v) { return v + 0.099 * Amp::curve (10.0 * (x + d * v)).f; };
    double lo = -3.0, hi = 3.0;
    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5 * (lo + hi);
        (residual (mid) > 0.0 ? hi : lo) = mid;
    }
    y = 0.5 * (lo + hi);
    return std::abs (residual (y)) < 1.0e-12;
}

TEST (RariveDevar, LayoutAndIdentity)
{
    RariveDevar proc;
    EXPECT_EQ (proc.getName(), "Rarive Devar");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFFFCD2A4u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFFDD6529u);
    EXPECT_EQ (proc.getUIOptions().description, "Drive stage based on the drive circuit from the Joyo American Sound.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    juce::StringArray ids, names;
    for (auto* p : proc.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
        {
            ids.add (withId->getParameterID());
            names.add (withId->getName (100));
        }
    EXPECT_EQ (ids, (juce::StringArray { "on_off", "drive", "char", "bias", "high_q" }));
    EXPECT_EQ (names, (juce::StringArray { "On/Off", "Drive", "Character", "Bias", "High Quality" }));

    auto* character = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("char"));
    ASSERT_NE (character, nullptr);
    EXPECT_FLOAT_EQ (character->getNormalisableRange().start, -1.0f);
    EXPECT_FLOAT_EQ (character->get(), 0.0f);
    EXPECT_NE (dynamic_cast<ferrox::BoolParameter*> (proc.getVTS().getParameter ("high_q")), nullptr);
    EXPECT_EQ (proc.getPopupMenuParams(), juce::StringArray { "high_q" });
}

TEST (RariveDevar, FullDriveIsTheOpenLoopCurveBetweenTheBiasAndTheDCBlocker)
{
    // At drive 1 there is no feedback: the solve lands on y = -0.099 f (10 v)
    // for v = 4 x + bias in one step, and the stage gives -y. With "char" 0
    // the bell passes the signal, so the output is
    // 0.7071 (0.099 f (10 (4 x + b)) - b) through a 30 Hz first-order high-pass.
    for (const auto biasParam : { 0.0f, 0.5f, 1.0f })
    {
        RariveDevar proc;
        setParameter (proc, "drive", 1.0f);
        setParameter (proc, "bias", biasParam);
        proc.prepareProcessing (fs, blockSize);

        constexpr int numSamples = 12000;
        auto signal = testSignal (2, numSamples, 0.5f);
        const auto input = signal;
        play (proc, signal);

        const auto b = 0.5 * (double) biasParam;
        const auto wc = 2.0 * juce::MathConstants<double>::pi * 30.0;
        const auto h = (wc / std::tan (wc / (2.0 * fs))) / wc;
        const auto b0 = h / (1.0 + h), b1 = -b0, a1 = (1.0 - h) / (1.0 + h);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The reference high-pass starts from the settled state of the silent
            // warm-up.
            const auto silent = 0.7071 * (0.099 * Amp::curve (10.0 * b).f - b);
            double z = b1 * silent;
            double worst = 0.0;
            for (int n = 0; n < numSamples; ++n)
            {
                const auto v = 4.0 * (double) input.getSample (ch, n) + b;
                const auto stage = 0.7071 * (0.099 * Amp::curve (10.0 * v).f - b);
                const auto y = b0 * stage + z;
                z = b1 * stage - a1 * y;
                if (n > 4000)
                    worst = std::max (worst, std::abs (y - (double) signal.getSample (ch, n)));
            }
            EXPECT_LT (worst, 2.0e-4) << "bias " << biasParam << ", channel " << ch;
        }
    }
}

TEST (RariveDevar, MonoBlockRunsBothLanesOnTheOneChannel)
{
    // Different stereo histories leave the two lanes in different states;
    // a mono block then feeds channel 0 to both. (A level that keeps the
    // amplifier linear, where one step solves it exactly.)
    RariveDevar proc;
    setParameter (proc, "drive", 0.2f);
    proc.prepareProcessing (fs, blockSize);
    auto stereo = testSignal (2, blockSize, 0.2f);
    proc.processAudio (stereo);
    ASSERT_GT (std::abs (proc.getAmpState (0) - proc.getAmpState (1)), 1.0e-3);

    auto mono = testSignal (1, blockSize, 0.2f);
    proc.processAudio (mono);
    EXPECT_NEAR (proc.getAmpState (0), proc.getAmpState (1), 1.0e-9);

    // Fresh processors: a mono block gives what a stereo block of two equal
    // channels gives on each.
    RariveDevar monoProc, stereoProc;
    monoProc.prepareProcessing (fs, blockSize);
    stereoProc.prepareProcessing (fs, blockSize);
    auto one = testSignal (1, blockSize, 0.8f);
    juce::AudioBuffer<float> two (2, blockSize);
    two.copyFrom (0, 0, one, 0, 0, blockSize);
    two.copyFrom (1, 0, one, 0, 0, blockSize);
    monoProc.processAudio (one);
    stereoProc.processAudio (two);
    for (int n = 0; n < blockSize; ++n)
    {
        ASSERT_EQ (one.getSample (0, n), two.getSample (0, n)) << n;
        ASSERT_EQ (one.getSample (0, n), two.getSample (1, n)) << n;
    }
}

TEST (RariveDevar, HighQualityChangesOnlyTheIterationCount)
{
    RariveDevar plain, toggled;
    for (auto* p : { &plain, &toggled })
    {
        setParameter (*p, "drive",
                      0.0f); // full feedback: the solve does the most work
        p->prepareProcessing (fs, blockSize);
    }
    EXPECT_EQ (toggled.getNumIterations(), 8);

    // A level inside the linear part of the curve: there both counts solve
    // exactly.
    auto signal = testSignal (2, 4 * blockSize, 0.25f);
    auto plainOut = signal, toggledOut = signal;
    for (int block = 0; block < 4; ++block)
    {
        if (block == 2)
        {
            const auto y0 = toggled.getAmpState (0), y1 = toggled.getAmpState (1);
            setParameter (toggled, "high_q", 1.0f);
            EXPECT_EQ (toggled.getNumIterations(), 12);
            EXPECT_EQ (toggled.getAmpState (0), y0) << "the option leaves the states alone";
            EXPECT_EQ (toggled.getAmpState (1), y1);
        }
        juce::AudioBuffer<float> a (plainOut.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        juce::AudioBuffer<float> b (toggledOut.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        plain.processAudio (a);
        const auto allocations = ferrox::test::countAllocations ([&] { toggled.processAudio (b); });
        EXPECT_EQ (allocations, 0);
    }

    // The outputs agree to rounding, before and after the switch: no jump, no
    // reset.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 4 * blockSize; ++n)
            ASSERT_NEAR (plainOut.getSample (ch, n), toggledOut.getSample (ch, n), 1.0e-5f) << n;
}

TEST (RariveDevar, NewtonStepsAgainstTheFullySolvedAmplifier)
{
    // Over the drive range and inputs up to well into the saturating branch,
    // starting (as in audio) from the solution for a nearby input.
    int skipped = 0, solved = 0;
    for (const auto d : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        for (double x = -2.0; x <= 2.0; x += 0.05)
        {
            double expected = 0.0, start = 0.0;
            if (! convergedSolve (x, d, expected) || ! convergedSolve (x - 0.02, d, start))
            {
                ++skipped; // the input sits in the gap that the curve's step leaves
                continue;
            }
            ++solved;
            for (const auto iterations : { Amp::normalIterations, Amp::highQualityIterations })
            {
                auto y = start;
                Amp::solve (y, x, d, iterations);
                EXPECT_NEAR (y, expected, iterations == Amp::normalIterations ? 1.0e-7 : 1.0e-9)
                    << "x " << x << ", d " << d << ", " << iterations << " iterations";
            }
        }
    EXPECT_LT (skipped, solved / 20);
}
} // namespace
