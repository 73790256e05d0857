#include <gtest/gtest.h>

#include <thrum/processors/drive/Warp.h>

#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>

namespace
{
using ferrox::test::setParameter;
using Filter = ferrox::drive::WarpFilter;

constexpr float fs = 48000.0f;

/** The centre frequency a channel's filter was last set to, read back from its saturation scale L = (f / fs) 19.2. */
float centreOf (const Warp& proc, int channel) { return proc.getFilter (channel).saturation * fs / 19.2f; }

/** Solves y = (tanh (D y) / D G + x) b0 + z1 by bisection (the left side minus the right rises with y for G <= 0). */
double convergedSolve (double x, double D, double G, double b0, double z1)
{
    double lo = -100.0, hi = 100.0;
    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5 * (lo + hi);
        (mid - (std::tanh (D * mid) / D * G + x) * b0 - z1 > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST (Warp, LayoutAndIdentity)
{
    Warp proc;
    EXPECT_EQ (proc.getName(), "Warp");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFFA713E2u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF00FFFFu);
    EXPECT_EQ (proc.getUIOptions().description, "Drive effect based on nonlinear feedback filters.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    juce::StringArray ids, names;
    for (auto* p : proc.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
        {
            ids.add (withId->getParameterID());
            names.add (withId->getName (100));
        }
    EXPECT_EQ (ids, (juce::StringArray { "on_off", "freq", "gain", "fb", "fb_drive" }));
    EXPECT_EQ (names, (juce::StringArray { "On/Off", "Freq", "Gain", "Feedback", "FB Drive" }));

    auto* freq = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("freq"));
    ASSERT_NE (freq, nullptr);
    EXPECT_NEAR (freq->convertFrom0to1 (0.5f), 250.0f, 0.1f);
    auto* gain = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("gain"));
    ASSERT_NE (gain, nullptr);
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (0.5f), 6.0f);
    EXPECT_FLOAT_EQ (gain->get(), 6.0f);

    auto* drive = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter ("fb_drive"));
    ASSERT_NE (drive, nullptr);
    EXPECT_NEAR (drive->convertFrom0to1 (0.5f), 5.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (drive->get(), 5.0f);
    EXPECT_EQ (drive->getCurrentValueAsText(), "5.00");
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (drive)->getValueForText ("7.25"), drive->convertTo0to1 (7.25f));
}

TEST (Warp, FlatAtZeroGainAndTheFittedQ)
{
    for (const auto f : { 100.0f, 250.0f, 1000.0f })
    {
        Filter filter;
        filter.setPeak (f, 0.0f, fs);
        EXPECT_NEAR (filter.b0, 1.0f, 1.0e-6f) << f;
        EXPECT_NEAR (filter.b1, filter.a1, 1.0e-6f) << f;
        EXPECT_NEAR (filter.b2, filter.a2, 1.0e-6f) << f;
    }
    EXPECT_NEAR (Filter::qForGain (0.0f), 0.378f, 5.0e-4f);

    // A boost: the peak of the linear part at the centre is the gain.
    Filter boost;
    boost.setPeak (250.0f, 12.0f, fs);
    const auto w = 2.0 * juce::MathConstants<double>::pi * 250.0 / fs;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto h = ((double) boost.b0 + (double) boost.b1 * z1 + (double) boost.b2 * z2) / (1.0 + (double) boost.a1 * z1 + (double) boost.a2 * z2);
    EXPECT_NEAR (std::abs (h), juce::Decibels::decibelsToGain (12.0), 1.0e-3);
}

TEST (Warp, WithoutFeedbackTheSolveIsTheLinearBiquadStep)
{
    Filter filter;
    filter.setPeak (300.0f, 9.0f, fs);
    filter.feedback = 0.0f;
    juce::Random random (3);
    for (int n = 0; n < 200; ++n)
    {
        const auto x = 2.0f * random.nextFloat() - 1.0f;
        const auto expected = filter.b0 * x + filter.z1;
        EXPECT_FLOAT_EQ (filter.processSample (x, 5.0f), expected) << n;
    }
}

TEST (Warp, FirstBlockSweepsTheCentreUpFromOneHertz)
{
    Warp proc;
    setParameter (proc, "freq", 400.0f);
    proc.prepareProcessing (fs, 2400);

    // Half of the 2400-sample multiplicative ramp from 1 Hz: the geometric mean.
    juce::AudioBuffer<float> mono (1, 1200);
    mono.clear();
    proc.processAudio (mono);
    EXPECT_NEAR (centreOf (proc, 0), 20.0f, 0.05f);
    EXPECT_EQ (proc.getFilter (1).saturation, Filter {}.saturation) << "a mono block leaves the second channel alone";

    mono.clear();
    proc.processAudio (mono);
    EXPECT_NEAR (centreOf (proc, 0), 400.0f, 0.01f);

    // A later prepare does not start a second sweep.
    proc.prepareProcessing (fs, 2400);
    mono.clear();
    proc.processAudio (mono);
    EXPECT_NEAR (centreOf (proc, 0), 400.0f, 0.01f);
}

TEST (Warp, GainRampsLinearlyInDecibelsOverFiftyMilliseconds)
{
    Warp proc;
    setParameter (proc, "gain", 6.0f);
    proc.prepareProcessing (fs, 1200);
    juce::AudioBuffer<float> stereo (2, 1200);
    for (int i = 0; i < 2; ++i) // the first sweep ends
    {
        stereo.clear();
        proc.processAudio (stereo);
    }

    setParameter (proc, "gain", 12.0f);
    stereo.clear();
    const auto allocations = ferrox::test::countAllocations ([&] { proc.processAudio (stereo); });
    EXPECT_EQ (allocations, 0);

    // Half-way through the 2400-sample ramp: 9 dB, recomputed for that sample.
    Filter expected;
    expected.setPeak (250.0f, 9.0f, fs);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (proc.getFilter (ch).b0, expected.b0, 1.0e-4f);
        EXPECT_NEAR (proc.getFilter (ch).a2, expected.a2, 1.0e-5f);
    }
}

TEST (Warp, NewtonStepsAgainstTheFullySolvedFeedbackLoop)
{
    // Starting, as in audio, from the solution for a nearby input. At a
    // feedback drive of 1 the step's slope is the loop's own and four steps
    // solve it; at higher drives the slope the step uses carries an extra
    // 1 / D, so the solve is approximate: at the default settings it stays close.
    struct Case
    {
        float gainDB, fb, drive, tolerance;
    };
    const Case cases[] = {
        { 0.0f, 0.5f, 1.0f, 1.0e-5f }, { 6.0f, 0.5f, 1.0f, 1.0e-5f },  { 12.0f, 1.0f, 1.0f, 1.0e-5f },
        { 6.0f, 0.5f, 5.0f, 2.0e-2f }, { 0.0f, 0.2f, 10.0f, 2.0e-2f },
    };

    for (const auto& c : cases)
        for (const auto z1 : { -0.5f, 0.0f, 0.5f })
            for (float x = -2.0f; x <= 2.0f; x += 0.1f)
            {
                Filter filter;
                filter.setPeak (250.0f, c.gainDB, fs);
                filter.feedback = -0.95f * c.fb;
                filter.z1 = z1;
                filter.y = (float) convergedSolve (x - 0.05f, c.drive, filter.feedback, filter.b0, z1);

                const auto expected = convergedSolve (x, c.drive, filter.feedback, filter.b0, z1);
                const auto y = filter.processSample (x, c.drive);
                EXPECT_NEAR (y, expected, c.tolerance) << "gain " << c.gainDB << ", fb " << c.fb << ", drive " << c.drive << ", z1 " << z1 << ", x " << x;
            }
}
/**
    The two channels run side by side, one SIMD lane each: each channel of a
    stereo block is what its signal gives through a Warp of its own, a loud
    signal beside a quiet one, also while the controls ramp.
*/
TEST (Warp, StereoChannelsAreEachProcessedAsIfAlone)
{
    constexpr int numSamples = 4800;
    juce::AudioBuffer<float> stereo (2, numSamples);
    juce::Random random (11);
    for (int n = 0; n < numSamples; ++n)
    {
        stereo.setSample (0, n, 2.0f * random.nextFloat() - 1.0f);
        stereo.setSample (1, n, 0.05f * std::sin (0.03f * (float) n));
    }

    const auto run = [] (juce::AudioBuffer<float>& buffer)
    {
        Warp proc;
        setParameter (proc, "gain", 10.0f);
        setParameter (proc, "fb", 0.9f);
        setParameter (proc, "fb_drive", 8.0f);
        proc.prepareProcessing (fs, 480);
        // The first blocks sweep up from 1 Hz; then a ramp of every control.
        ferrox::test::processInBlocks (proc, buffer, 480);
    };
    auto both = stereo;
    run (both);
    for (int ch = 0; ch < 2; ++ch)
    {
        juce::AudioBuffer<float> alone (1, numSamples);
        alone.copyFrom (0, 0, stereo, ch, 0, numSamples);
        run (alone);
        for (int n = 0; n < numSamples; ++n)
            ASSERT_EQ (both.getSample (ch, n), alone.getSample (0, n)) << "channel " << ch << ", sample " << n;
    }
}
/**
    The processor's lanes form the Newton step from one exponential and one
    division per iteration instead of the tanh and the divisions of
    WarpFilter::processSample; both must solve the same loop. The model
    magnifies rounding (the filter with its input moved by one float step
    differs from itself by up to about 3e-4 RMS relative), so the two are held to
    that, and sample by sample to 1e-3.
*/
TEST (Warp, LanesSolveTheLoopAsTheScalarFilterDoes)
{
    struct Case
    {
        double sampleRate;
        float freq, gainDB, fb, drive;
    };
    const Case cases[] = {
        { 48000.0, 250.0f, 6.0f, 0.5f, 5.0f },     { 48000.0, 1000.0f, 12.0f, 1.0f, 10.0f }, { 48000.0, 100.0f, 0.0f, 0.2f, 1.0f },
        { 192000.0, 250.0f, 6.0f, 0.5f, 5.0f },    { 192000.0, 600.0f, 12.0f, 1.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, freq " << c.freq << ", gain " << c.gainDB << ", fb " << c.fb << ", drive " << c.drive);
        Warp proc;
        setParameter (proc, "freq", c.freq);
        setParameter (proc, "gain", c.gainDB);
        setParameter (proc, "fb", c.fb);
        setParameter (proc, "fb_drive", c.drive);
        const auto blockSize = (int) (c.sampleRate / 100.0);
        proc.prepareProcessing (c.sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < 20; ++i) // past the first sweep, settled on silence
        {
            buffer.clear();
            proc.processAudio (buffer);
        }
        std::array<Filter, 2> reference { proc.getFilter (0), proc.getFilter (1) };

        const auto numSamples = (int) (0.2 * c.sampleRate);
        juce::AudioBuffer<float> signal (2, numSamples);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto t = (double) n / c.sampleRate;
            const auto level = 0.02 + 0.5 * t / 0.2; // quiet to loud
            signal.setSample (0, n, (float) (level * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
            signal.setSample (1, n, (float) (0.7 * level * std::sin (2.0 * juce::MathConstants<double>::pi * 147.0 * t + 0.3)));
        }
        auto processed = signal;
        ferrox::test::processInBlocks (proc, processed, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            double error = 0.0, energy = 0.0, worst = 0.0;
            for (int n = 0; n < numSamples; ++n)
            {
                const auto expected = std::tanh (0.5f * reference[(size_t) ch].processSample (5.0f * signal.getSample (ch, n), c.drive));
                const auto difference = (double) processed.getSample (ch, n) - expected;
                error += difference * difference;
                energy += (double) expected * expected;
                worst = std::max (worst, std::abs (difference));
            }
            EXPECT_LT (std::sqrt (error / energy), 3.0e-4) << "channel " << ch;
            EXPECT_LT (worst, 1.0e-3) << "channel " << ch;
        }
    }
}
} // namespace
