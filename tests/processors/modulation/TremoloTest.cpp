/*
 * Renders the Tremolo in two ways and compares it with closed-form values. The LFO tests drive a
 * bare processor block by block and read output 1, where the filtered LFO appears while no cable
 * is plugged in. The graph tests place it between a constant input and two sinks, and can replace
 * the LFO with a constant from a Param Modulator. Graph tests often read the last sample of a run,
 * because the first samples after a start are still fading in. A last test loads one saved state
 * under several version numbers.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/ParamModulator.h>
#include <thrum/processors/modulation/Tremolo.h>

#include <cmath>

using namespace modulation_test;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** A Tremolo without cables: its modulation output carries the LFO after the low-pass. */
std::vector<float> runLfo (Tremolo& tremolo, double sampleRate, int numSamples, int blockSize = 512)
{
    // Parameters have to be set before this call if they are to hold from the first sample on. The
    // result is rounded up to whole blocks: 43200 requested samples in blocks of 512 give 85
    // blocks, or 43520 samples.
    tremolo.prepareProcessing (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> lfo;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        buffer.clear();
        tremolo.processAudioBlock (buffer);
        const auto* modulation = tremolo.getOutputBuffer (1);
        for (int n = 0; n < modulation->getNumSamples(); ++n)
            lfo.push_back (modulation->getSample (0, n));
    }
    return lfo;
}

/** Positions of the rising zero crossings, interpolated between samples. */
std::vector<double> risingZeroCrossings (const std::vector<float>& signal, size_t from)
{
    // The strict test on the left sample and the inclusive one on the right count a sample of
    // exactly 0 once, and keep the divisor below from being 0. Samples of -1 and 3 give -1 / (-1 -
    // 3) = 0.25, a crossing a quarter of a sample after the first. A start at or past the end
    // gives an empty list.
    std::vector<double> crossings;
    for (size_t n = from + 1; n < signal.size(); ++n)
        if (signal[n - 1] < 0.0f && signal[n] >= 0.0f)
            crossings.push_back ((double) (n - 1) + (double) signal[n - 1] / ((double) signal[n - 1] - (double) signal[n]));
    return crossings;
}
} // namespace

TEST (TremoloLfo, OneCycleTakesTwoPeriodsOfTheDisplayedRate)
{
    struct Case
    {
        float rateHz;
        double sampleRate;
        // For 10 Hz at 48 kHz this is 2 x 48000 / 10 = 9600 samples, twice the 4800 that the
        // displayed rate suggests.
        double periodSamples; // 2 fs / rate: the phase advances by rate x pi / fs
    };
    for (const auto& c : { Case { 10.0f, 48000.0, 9600.0 }, Case { 2.0f, 44100.0, 44100.0 },
                           Case { 20.0f, 96000.0, 9600.0 }, Case { 5.0f, 48000.0, 19200.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rateHz << " Hz at " << c.sampleRate);
        Tremolo tremolo;
        setParameter (tremolo, "rate", c.rateHz);
        setParameter (tremolo, "wave", 0.0f); // a sine, with clean zero crossings

        // 4.5 periods still hold the three crossings needed below after the first 50 ms are
        // dropped.
        const auto lfo = runLfo (tremolo, c.sampleRate, (int) (4.5 * c.periodSamples));
        const auto crossings = risingZeroCrossings (lfo, (size_t) (c.sampleRate * 0.05)); // past the fade-in
        ASSERT_GE (crossings.size(), 3u);
        // The average over the whole span: n crossings enclose n - 1 periods. The assertion above
        // keeps this from dividing by 0 or reading an empty list.
        const auto period = (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
        // The phase is a float: the rounding of each small step drifts the period by a few parts in ten thousand.
        EXPECT_NEAR (period, c.periodSamples, 1.0e-3 * c.periodSamples);
    }
}

TEST (TremoloLfo, ShapesAtTheMorphPoints)
{
    for (int i = -99; i <= 100; ++i)
    {
        const auto phi = pi * (float) i / 100.0f;
        // The phase as a fraction of pi, from -0.99 to 1. At 0.5 the four morph points below give
        // 0 (sine), 0 (triangle), 0.5 (ramp) and 1 (square).
        const auto x = phi / pi;
        SCOPED_TRACE (phi);
        EXPECT_NEAR (Tremolo::waveShape (phi, 0.0f), -std::cos (phi), 1.0e-6f);
        EXPECT_NEAR (Tremolo::waveShape (phi, 1.0f / 3.0f), 2.0f * std::abs (x) - 1.0f, 1.0e-6f);
        EXPECT_NEAR (Tremolo::waveShape (phi, 2.0f / 3.0f), x, 1.0e-6f);
        EXPECT_FLOAT_EQ (Tremolo::waveShape (phi, 1.0f), i > 0 ? 1.0f : (i < 0 ? -1.0f : 0.0f));

        // The first wave has only three morph points, with the ramp at 0.5. Its sine is held to a
        // wider tolerance than the cosine above, and its square is -1 at phase 0, where the newer
        // shape gives 0.
        EXPECT_NEAR (Tremolo::waveShapeV1 (phi, 0.0f), std::sin (phi), 2.0e-3f);
        EXPECT_FLOAT_EQ (Tremolo::waveShapeV1 (phi, 0.5f), x);
        EXPECT_FLOAT_EQ (Tremolo::waveShapeV1 (phi, 1.0f), phi > 0.0f ? 1.0f : -1.0f);
    }
}

TEST (TremoloLfo, ShapesAreBoundedAndJoinWithoutJumps)
{
    // The phase stays in (-pi, pi]: -pi itself is the ramp's jump.
    for (int i = -99; i <= 100; ++i)
    {
        const auto phi = pi * (float) i / 100.0f;
        for (int j = 0; j <= 300; ++j)
        {
            // Steps of 1/300 land on the morph points themselves: j = 100, 200 and 300 are 1/3,
            // 2/3 and 1. With i = 0 and j = 300 the sweep also meets phase 0 at the full square.
            const auto w = (float) j / 300.0f;
            for (auto shape : { &Tremolo::waveShape, &Tremolo::waveShapeV1 })
            {
                const auto y = shape (phi, w);
                ASSERT_TRUE (std::isfinite (y)) << phi << ", " << w;
                ASSERT_LE (std::abs (y), 1.0f + 1.0e-5f) << phi << ", " << w;
            }
        }

        // Just below each threshold the shape is (nearly) the one at the threshold.
        for (auto threshold : { 1.0f / 3.0f, 2.0f / 3.0f })
            EXPECT_NEAR (Tremolo::waveShape (phi, std::nextafter (threshold, 0.0f)), Tremolo::waveShape (phi, threshold), 1.0e-5f) << phi;
    }
}

TEST (TremoloLfo, SquareWaveRightAfterPrepareStaysFinite)
{
    // Phase 0 with wave 1 is where the ramp-to-square divisor is 0.
    for (auto v1 : { false, true })
    {
        Tremolo tremolo;
        setParameter (tremolo, "wave", 1.0f);
        setParameter (tremolo, "v1_wave", v1 ? 1.0f : 0.0f);
        const auto lfo = runLfo (tremolo, 48000.0, 48000);
        for (auto y : lfo)
            ASSERT_TRUE (std::isfinite (y));
        // A constant output would be finite too, so the peak has to show that the wave still
        // reaches its upper half.
        EXPECT_GT (*std::max_element (lfo.begin(), lfo.end()), 0.9f) << "the square still swings";
    }
}

TEST (TremoloLfo, TheSineStartsFromTheLowPassZeroState)
{
    Tremolo tremolo;
    setParameter (tremolo, "wave", 0.0f);
    // A single block is enough: sample 200 lies about 4.2 ms after the start.
    const auto lfo = runLfo (tremolo, 48000.0, 512);
    EXPECT_LT (lfo[0], 0.0f);
    EXPECT_GT (lfo[0], -0.01f); // the filter starts at 0 ...
    EXPECT_LT (lfo[200], -0.5f); // ... and moves towards -cos(0) = -1
}

//==============================================================================
namespace
{
/** Input -> Tremolo -> sink, with a Param Modulator on the Tremolo's modulation input. */
class TremoloGraphTest : public ModulationGraphTest
{
protected:
    // The default member initialisers below have already created both processors when this body
    // runs. The modulator stays unplugged here, so a test begins with the LFO running until it
    // calls modulateWith().
    TremoloGraphTest()
    {
        connect (input(), 0, tremolo, 0);
        connect (tremolo, 0, addSink ("Audio sink"), 0);
        connect (tremolo, 1, addSink ("Modulation sink"), 0);
    }

    void modulateWith (float m)
    {
        // The cable is plugged in once; later calls only change the constant that it carries.
        if (! tremolo->isInputConnected (1))
            connect (source, 0, tremolo, 1);
        setParameter (*source, "bipolar_mod", m);
    }

    Tremolo* tremolo = addReal<Tremolo>();
    ParamModulator* source = addReal<ParamModulator>();
};
} // namespace

TEST_F (TremoloGraphTest, GainLaw)
{
    struct Case
    {
        float depth, m;
        bool stereo;
        float left, right; // of an input of 10 on the left (mono graph)
    };
    // The expected gain is g = 1 - d(depth) x (1 - m) / 2. Depth 1 and m = 0.5 give 0.75, so 7.5;
    // depth 0.5 and m = 0 give about 1 - 0.5 x 0.796 = 0.602, so 6.02. In stereo the left gets g
    // and the right 1 - g, which is why depth 0 leaves the right silent.
    const auto d = [] (float depth) { return std::pow (depth, 0.33f); };
    for (const auto& c : { Case { 0.0f, -1.0f, false, 10.0f, 10.0f },
                           Case { 1.0f, -1.0f, false, 0.0f, 0.0f },
                           Case { 1.0f, 0.5f, false, 7.5f, 7.5f },
                           Case { 0.5f, 0.0f, false, 10.0f * (1.0f - 0.5f * d (0.5f)), 10.0f * (1.0f - 0.5f * d (0.5f)) },
                           Case { 0.2f, 1.0f, false, 10.0f, 10.0f },
                           Case { 0.0f, 0.3f, true, 10.0f, 0.0f },
                           Case { 1.0f, 0.5f, true, 7.5f, 2.5f },
                           Case { 1.0f, -1.0f, true, 0.0f, 10.0f } })
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << ", m " << c.m << (c.stereo ? ", stereo" : ""));
        modulateWith (c.m);
        setParameter (*tremolo, "depth", c.depth);
        setParameter (*tremolo, "stereo", c.stereo ? 1.0f : 0.0f);

        // The same graph serves all the cases, so 20 blocks let the new settings settle before the
        // last sample is compared.
        const auto audio = collect (*tremolo, 0, 20);
        ASSERT_EQ (audio.size(), c.stereo ? 2u : 1u);
        EXPECT_NEAR (audio[0].back(), c.left, 1.0e-4f);
        // A mono result has one channel, so back() is the left one again and both expected values
        // are equal.
        EXPECT_NEAR (audio.back().back(), c.right, 1.0e-4f);
    }
}

TEST_F (TremoloGraphTest, AModulationCableReplacesTheLfoUnfilteredAndFreezesItsPhase)
{
    // The LFO runs first to move the phase off 0; otherwise a frozen phase could not be told from
    // one that was reset.
    collect (*tremolo, 1, 10);
    const auto phaseBefore = tremolo->getPhase();
    ASSERT_NE (phaseBefore, 0.0f);

    modulateWith (0.5f);
    const auto used = collect (*tremolo, 1, 10);
    // The source still holds the block it rendered last, which is compared with the tail of the
    // collected signal.
    const auto* sent = source->getOutputBuffer (0);
    ASSERT_NE (sent, nullptr);
    // The last block is the source's own block, sample for sample: no low-pass in between.
    for (int n = 0; n < blockSize; ++n)
        EXPECT_EQ (used[0][used[0].size() - (size_t) blockSize + (size_t) n], sent->getSample (0, n));
    EXPECT_FLOAT_EQ (used[0].back(), 0.5f);
    EXPECT_EQ (tremolo->getPhase(), phaseBefore);

    // Unplugged, the LFO runs on from where it stood.
    chain.removeConnection ({ source, 0, tremolo, 1 });
    collect (*tremolo, 1, 1);
    EXPECT_NE (tremolo->getPhase(), phaseBefore);
}

TEST_F (TremoloGraphTest, TheFirstBlockFadesInOverTenMilliseconds)
{
    setParameter (*tremolo, "depth", 0.0f); // gain 1 once faded in
    const auto audio = collect (*tremolo, 0, 10);
    const auto rampSamples = 480; // 10 ms at 48 kHz
    // The ramp counts from 1: sample 0 is 10 / 480, about 0.021, sample 239 is 5, and sample 479
    // and those after it are the full 10.
    for (int n = 0; n < 10 * blockSize; ++n)
        ASSERT_NEAR (audio[0][(size_t) n], 10.0f * (float) juce::jmin (n + 1, rampSamples) / (float) rampSamples, 1.0e-4f) << n;
}

TEST_F (TremoloGraphTest, WithoutAnAudioInputItIsAnLfoWithASilentAudioOutput)
{
    chain.removeConnection ({ input(), 0, tremolo, 0 });
    const auto audio = collect (*tremolo, 0, 4);
    ASSERT_EQ (audio.size(), 1u);
    for (auto y : audio[0])
        ASSERT_EQ (y, 0.0f);
    // Beyond zero samples, the buffer has to carry JUCE's cleared flag, which lets later buffer
    // operations skip it.
    EXPECT_TRUE (tremolo->getOutputBuffer (0)->hasBeenCleared());

    const auto lfo = collect (*tremolo, 1, 4);
    EXPECT_GT (std::abs (lfo[0].back()), 0.1f);
}

TEST_F (TremoloGraphTest, ATwoChannelModulationInputIsAveraged)
{
    // The stereo graph input (10 and 20) drives the modulation input directly.
    chain.removeConnection ({ input(), 0, tremolo, 0 });
    connect (input(), 0, tremolo, 1);
    // With the stereo input requested by the last argument, (10 + 20) / 2 = 15 is expected from
    // the very first sample, so neither fade nor smoothing may touch the modulation.
    const auto used = collect (*tremolo, 1, 2, true);
    for (auto m : used[0])
        ASSERT_EQ (m, 15.0f);
}

TEST_F (TremoloGraphTest, TheModulationInputIsNotClipped)
{
    // The stereo graph input (10 and 20) is the audio and, averaged to 15, the modulation.
    connect (input(), 0, tremolo, 1);
    // Depth 1 makes d(depth) = 1, so the gain is 8 and the outputs are 80 and 160. A modulation
    // clipped to 1 would give gain 1 and leave 10 and 20.
    setParameter (*tremolo, "depth", 1.0f);
    const auto audio = collect (*tremolo, 0, 20, true);
    ASSERT_EQ (audio.size(), 2u);
    EXPECT_FLOAT_EQ (audio[0].back(), 10.0f * 8.0f); // 1 - (1 - 15) / 2
    EXPECT_FLOAT_EQ (audio[1].back(), 20.0f * 8.0f);
}

TEST_F (TremoloGraphTest, BypassedTheAudioPassesAndTheModulationIsTheCableOrSilence)
{
    // The LFO runs before the bypass, so the phase read next is one that the bypass has to hold,
    // both without a cable and with one.
    collect (*tremolo, 1, 4);
    const auto phase = tremolo->getPhase();
    setParameter (*tremolo, "on_off", 0.0f);

    auto audio = collect (*tremolo, 0, 2, true);
    ASSERT_EQ (audio.size(), 2u);
    EXPECT_EQ (audio[0].back(), 10.0f);
    EXPECT_EQ (audio[1].back(), 20.0f);
    EXPECT_TRUE (tremolo->getOutputBuffer (1)->hasBeenCleared());
    EXPECT_EQ (tremolo->getPhase(), phase);

    // Plugged in while bypassed, the cable's value still reaches the modulation output.
    modulateWith (-0.25f);
    EXPECT_FLOAT_EQ (settled (*tremolo, 1), -0.25f);
    EXPECT_EQ (tremolo->getPhase(), phase);
}

//==============================================================================
TEST (TremoloState, StatesUpToTheGateVersionLoadWithTheFirstWave)
{
    Tremolo saved;
    // Since the saved value is off, a loaded value of 1 can only come from the version passed to
    // fromXML(). The switch lies between 1.1.7, which still turns the first wave on, and 1.1.8,
    // which keeps what was saved.
    const auto xml = saved.toXML(); // "v1_wave" off

    struct Case
    {
        ferrox::Version version;
        bool v1Wave;
    };
    juce::XmlElement versionless ("state");
    for (const auto& c : { Case { ferrox::readStateVersion (versionless), true }, // no version: 1.0.1
                           Case { { 0, 5, 3 }, true },
                           Case { { 1, 0, 9 }, true },
                           Case { { 1, 1, 6 }, true },
                           Case { { 1, 1, 7 }, true },
                           Case { { 1, 1, 8 }, false },
                           Case { { 1, 2, 0 }, false },
                           Case { ferrox::currentPluginVersion, false } })
    {
        SCOPED_TRACE (c.version.toString());
        Tremolo loaded;
        loaded.fromXML (xml.get(), c.version, false);
        EXPECT_EQ (loaded.getVTS().getRawParameterValue ("v1_wave")->load(), c.v1Wave ? 1.0f : 0.0f);
    }
}
