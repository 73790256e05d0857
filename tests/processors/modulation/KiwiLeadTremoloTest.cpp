/*
 * Tests a tremolo whose output 0 carries the audio and whose output 1 carries the modulation
 * signal. The LFO tests drive the bare processor block by block and read the modulation from its
 * output buffer. The gain and port tests use a bench with audio on input 0 and a constant cable on
 * input 1, so the gain follows from one known value; with input 1 unconnected the LFO takes over.
 * The output filters are measured on their own with sines and compared with a closed-form analogue
 * response.
 */
#include <thrum/processors/modulation/KiwiLeadTremolo.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

/** The processor on its own, without cables: output 1 carries the LFO through the curve. */
std::vector<float> runUnconnected (KiwiLeadTremolo& tremolo, int numSamples, bool prepareFirst = true)
{
    // With prepareFirst false the LFO carries on from where the last run left it.
    if (prepareFirst)
        tremolo.prepareProcessing (fs, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Whole blocks are collected, so the length is numSamples rounded up to a multiple of 512:
    // asking for 600 gives 1024.
    std::vector<float> modulation;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        buffer.clear();
        tremolo.processAudioBlock (buffer);
        const auto* published = tremolo.getOutputBuffer (1);
        for (int n = 0; n < published->getNumSamples(); ++n)
            modulation.push_back (published->getSample (0, n));
    }
    return modulation;
}

// Fractional sample positions where the signal rises from below zero to zero or above, by linear
// interpolation. From -0.25 at index 9 to 0.75 at index 10 the crossing is at 9.25. A sample of
// exactly 0 counts once, as the next pair no longer starts below zero.
std::vector<double> risingCrossings (const std::vector<float>& signal)
{
    std::vector<double> crossings;
    for (size_t n = 1; n < signal.size(); ++n)
        if (signal[n - 1] < 0.0f && signal[n] >= 0.0f)
            crossings.push_back ((double) (n - 1) + (double) signal[n - 1] / ((double) signal[n - 1] - (double) signal[n]));
    return crossings;
}

/** A constant one-channel signal for the modulation input. */
juce::AudioBuffer<float> constant (int numSamples, std::initializer_list<float> channelValues)
{
    juce::AudioBuffer<float> buffer ((int) channelValues.size(), numSamples);
    int ch = 0;
    for (auto v : channelValues)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch++), v, numSamples);
    return buffer;
}

/** A bench whose prepare warms up on the same noise every time, with the parameters set before it. */
std::unique_ptr<ProcessorBench> makeBench (float rate, float depth)
{
    auto bench = std::make_unique<ProcessorBench> ("Zudirodav Trem.", fs, blockSize);
    // The fixed seed keeps the warm-up noise from differing between a depth-0 reference and the
    // bench measured against it.
    bench->processorAs<KiwiLeadTremolo>().setWarmUpNoiseSeed (47);
    bench->setParameter ("rate", rate);
    bench->setParameter ("depth", depth);
    bench->prepare (fs, blockSize);
    return bench;
}
} // namespace

TEST (KiwiLeadTremoloLfo, TheModulationOutputRunsAtTheRateLaw)
{
    struct Case
    {
        float rate;
        double hz;
    };
    // The law is 0.5 + 9.5 * rate^(1 / 0.44485423) Hz. At rate 0.5 the power is about 0.2105,
    // which gives 0.5 + 2.0 = 2.5 Hz.
    for (const auto& c : { Case { 0.0f, 0.5 }, Case { 0.25f, 0.5 + 9.5 * std::pow (0.25, 1.0 / 0.44485423) },
                           Case { 0.5f, 2.5 }, Case { 0.8f, 0.5 + 9.5 * std::pow (0.8, 1.0 / 0.44485423) }, Case { 1.0f, 10.0 } })
    {
        SCOPED_TRACE (c.rate);
        EXPECT_NEAR (KiwiLeadTremolo::rateToHz (c.rate), c.hz, 1.0e-4 * c.hz);

        KiwiLeadTremolo tremolo;
        ferrox::test::setParameter (tremolo, "rate", c.rate);
        const auto periodSamples = fs / c.hz;
        // Three and a half periods hold at least three rising crossings, wherever on the sine's
        // rising half the curve passes zero. At 2.5 Hz that is 3.5 * 19200 = 67200 samples.
        const auto modulation = runUnconnected (tremolo, (int) (3.5 * periodSamples));
        const auto crossings = risingCrossings (modulation);
        ASSERT_GE (crossings.size(), 3u);
        const auto period = (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
        EXPECT_NEAR (period, periodSamples, 1.0e-4 * periodSamples);

        // 2 g - 1 over the curve's range: about -0.994 at the bottom of the sine, 1 at its top.
        const auto [lo, hi] = std::minmax_element (modulation.begin(), modulation.end());
        EXPECT_NEAR (*lo, 2.0f * KiwiLeadTremolo::gainCurve (-1.0f) - 1.0f, 2.0e-3f);
        EXPECT_NEAR (*hi, 1.0f, 2.0e-3f);
    }
}

TEST (KiwiLeadTremoloLfo, EveryPrepareRestartsItFromPhaseZero)
{
    KiwiLeadTremolo tremolo;
    const auto first = runUnconnected (tremolo, 3 * blockSize);
    // Moves the phase on by five more blocks, so the equality below depends on prepare putting it
    // back.
    runUnconnected (tremolo, 5 * blockSize, false);
    const auto again = runUnconnected (tremolo, 3 * blockSize);
    EXPECT_EQ (first, again);
    EXPECT_FLOAT_EQ (first[0], 2.0f * KiwiLeadTremolo::gainCurve (0.0f) - 1.0f); // the sine starts at 0
}

TEST (KiwiLeadTremoloLfo, WithoutAudioInputOutputZeroIsOneSilentChannel)
{
    KiwiLeadTremolo tremolo;
    const auto modulation = runUnconnected (tremolo, 20 * blockSize);
    const auto* audio = tremolo.getOutputBuffer (0);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getNumChannels(), 1);
    EXPECT_EQ (audio->getMagnitude (0, audio->getNumSamples()), 0.0f);
    EXPECT_GT (*std::max_element (modulation.begin(), modulation.end()), 0.5f);
}

TEST (KiwiLeadTremoloLfo, AWarmUpForABlockSizeOfZeroEnds)
{
    KiwiLeadTremolo tremolo;
    // The check is that this call returns: progress counted in blocks of zero samples would never
    // reach the end of a warm-up. The run below prepares again at 512.
    tremolo.prepareProcessing (fs, 0);
    const auto modulation = runUnconnected (tremolo, blockSize);
    EXPECT_EQ (modulation.size(), (size_t) blockSize);
}

//==============================================================================
namespace
{
/** The amplitude of the 1 kHz tone over the second half of channel ch. */
double toneAmplitude (const juce::AudioBuffer<float>& buffer, int ch)
{
    // The first half is left out so that the start-up transient stays out of the fit. Of 12000
    // samples the fit covers 6000, which is 125 whole cycles.
    const auto half = buffer.getNumSamples() / 2;
    return ferrox::test::fitSine (buffer.getReadPointer (ch) + half, half, 1000.0 / fs).amplitude;
}
} // namespace

TEST (KiwiLeadTremoloGain, FollowsDepthAndTheClippedCurveOfTheCable)
{
    constexpr int numSamples = 12000;
    const auto audio = ferrox::test::sineBlock (2, numSamples, 0.1f);

    // The triode's solves settle to a tolerance, so two instances agree on the
    // tone, not on every sample: the law is checked on the gains themselves,
    // and on the tone's amplitude against a depth-0 run.
    auto referenceBench = makeBench (0.5f, 0.0f);
    // At depth 0 the gain is 1, so this run gives the tone's level after the rest of the signal
    // path; dividing by it leaves the gain alone. The check below keeps that divisor away from
    // zero.
    const auto reference = referenceBench->run ({ audio, constant (numSamples, { 0.0f }) })[0];
    ASSERT_GT (toneAmplitude (reference, 0), 0.01);

    struct Case
    {
        float depth, m, rate;
    };
    // The rate changes between cases but is absent from the expected gain: with a cable connected
    // the LFO plays no part.
    for (const auto& c : { Case { 1.0f, 1.0f, 0.1f }, Case { 1.0f, -1.0f, 0.9f }, Case { 0.5f, 0.0f, 0.5f },
                           Case { 0.2f, 0.4f, 0.0f }, Case { 1.0f, 2.0f, 1.0f }, Case { 0.3f, -3.0f, 0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << ", m " << c.m);
        auto bench = makeBench (c.rate, c.depth);
        const auto out = bench->run ({ audio, constant (numSamples, { c.m }) });

        // The cable passes on unclipped; the curve clips it at +-1.01.
        for (int n = 0; n < numSamples; ++n)
            ASSERT_EQ (out[1].getSample (0, n), c.m) << n;

        // The fourth root makes small depths count strongly: 0.5 becomes 0.841 and 0.2 becomes
        // 0.669. At depth 1 and m = 1 the curve is about 1, so the gain falls to about 0. A cable
        // at 2 enters the curve as 1.01, one at -3 as -1.01.
        const auto gain = 1.0f - std::pow (c.depth, 0.25f) * KiwiLeadTremolo::gainCurve (juce::jlimit (-1.01f, 1.01f, c.m));
        const auto* gains = bench->processorAs<KiwiLeadTremolo>().getGains();
        for (int n = 0; n < blockSize; ++n)
            ASSERT_NEAR (gains[n], gain, 2.0e-6f) << n;

        ASSERT_EQ (out[0].getNumChannels(), 2);
        // A fitted amplitude has no sign, so the ratio is compared with the gain's magnitude.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (toneAmplitude (out[0], ch) / toneAmplitude (reference, ch), std::abs (gain), 2.0e-3) << "channel " << ch;
    }
}

TEST (KiwiLeadTremoloGain, DepthZeroIsExactlyUnityWhateverTheLfoDoes)
{
    constexpr int numSamples = 48 * blockSize;
    const auto audio = ferrox::test::sineBlock (1, numSamples, 0.1f);
    for (auto rate : { 0.0f, 1.0f })
    {
        auto bench = makeBench (rate, 0.0f);
        bench->setInputConnected (1, false);
        // The gains are read one block at a time, so the signal is fed that way too. The 24576
        // samples last 0.512 s: about five LFO cycles at 10 Hz, a quarter of one at 0.5 Hz.
        for (int start = 0; start < numSamples; start += blockSize)
        {
            bench->process ({ audio }, start, blockSize);
            const auto* gains = bench->processorAs<KiwiLeadTremolo>().getGains();
            for (int n = 0; n < blockSize; ++n)
                ASSERT_EQ (gains[n], 1.0f) << start + n;
        }
    }

    // With depth the LFO shows: at 10 Hz the tone's level swings.
    auto deep = makeBench (1.0f, 1.0f);
    deep->setInputConnected (1, false);
    const auto out = deep->run ({ audio })[0];
    float lo = 1.0e9f, hi = 0.0f;
    // Each window of 48 samples is one cycle of the 1 kHz tone, so its magnitude is the tone's
    // level. Steps of 480 samples visit ten points of the 4800-sample LFO period.
    for (int start = numSamples / 4; start + 480 <= numSamples; start += 480)
    {
        lo = juce::jmin (lo, out.getMagnitude (0, start, 48));
        hi = juce::jmax (hi, out.getMagnitude (0, start, 48));
    }
    EXPECT_LT (lo, 0.25f * hi);
}

TEST (KiwiLeadTremoloPorts, ATwoChannelCableIsAveraged)
{
    ProcessorBench bench ("Zudirodav Trem.", fs, blockSize);
    const auto out = bench.run ({ ferrox::test::sineBlock (1, 4 * blockSize, 0.1f), constant (4 * blockSize, { 0.2f, 0.7f }) });
    ASSERT_EQ (out[1].getNumChannels(), 1);
    for (int n = 0; n < out[1].getNumSamples(); ++n)
        ASSERT_FLOAT_EQ (out[1].getSample (0, n), 0.45f);
}

TEST (KiwiLeadTremoloPorts, BypassedTheAudioPassesAndTheModulationIsTheAveragedCableOrSilence)
{
    ProcessorBench bench ("Zudirodav Trem.", fs, blockSize);
    bench.setBypassed (true);
    const auto audio = ferrox::test::sineBlock (2, 2 * blockSize, 0.3f);

    // The average is (3 - 1) / 2 = 1. Clipping each channel at 1.01 first would give 0.005
    // instead.
    auto out = bench.run ({ audio, constant (2 * blockSize, { 3.0f, -1.0f }) });
    ASSERT_EQ (out[0].getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            ASSERT_EQ (out[0].getSample (ch, n), audio.getSample (ch, n));
    for (int n = 0; n < out[1].getNumSamples(); ++n)
        ASSERT_EQ (out[1].getSample (0, n), 1.0f); // averaged, not clipped

    bench.setInputConnected (1, false);
    out = bench.run ({ audio });
    EXPECT_EQ (out[1].getMagnitude (0, out[1].getNumSamples()), 0.0f);
}

//==============================================================================
namespace
{
/** The bilinear transform pre-warped at wc: the analogue frequency that lands on f. */
double warped (double f, double wc, double rate) { return wc / std::tan (wc / (2.0 * rate)) * std::tan (juce::MathConstants<double>::pi * f / rate); }

/** The analogue 12th-order Butterworth high-pass at 100 Hz times the +15 dB shelf, each at its own warped frequency. */
double closedFormGain (double f, double rate)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const auto w = twoPi * 100.0;
    const std::complex<double> s { 0.0, warped (f, w, rate) };
    std::complex<double> h { 1.0, 0.0 };
    // Six second-order sections make the 12th order, with Q from 3.83 at k = 1 down to 0.504 at k
    // = 6. At the corner each section's magnitude equals its Q, and the product of the six is 1 /
    // sqrt (2), or -3.01 dB.
    for (int k = 1; k <= 6; ++k)
    {
        const auto q = 1.0 / (2.0 * std::sin ((2.0 * k - 1.0) * juce::MathConstants<double>::pi / 24.0));
        h *= (s * s / (w * w)) / (s * s / (w * w) + s / (q * w) + 1.0);
    }

    // The shelf is pre-warped at 2500 Hz, so it needs its own s. Its gain is 1 at 0 Hz and tends
    // to 2.2790832e-8 / 4.052847e-9 = 5.62, or 15 dB, at high frequencies.
    const std::complex<double> ss { 0.0, warped (f, twoPi * 2500.0, rate) };
    h *= (2.2790832e-8 * ss * ss + 3.287722e-4 * ss + 2.3713737) / (4.052847e-9 * ss * ss + 1.3864209e-4 * ss + 2.3713737);
    return std::abs (h);
}
} // namespace

TEST (KiwiLeadTremoloFilters, ResponseMatchesTheAnalogueDesigns)
{
    for (auto rate : { 48000.0, 96000.0 })
    {
        // Prepared once per rate and then run over all the tones, so one tone's tail can reach
        // into the next. Fitting the last half second of each leaves that tail and the filter's
        // own onset behind.
        KiwiLeadTremolo::OutputFilters filters;
        filters.prepare ((float) rate);
        for (auto f : { 60.0, 100.0, 200.0, 1000.0, 2500.0, 6000.0, 15000.0 })
        {
            SCOPED_TRACE (testing::Message() << f << " Hz at " << rate);
            const auto numSamples = (int) rate;
            auto x = ferrox::test::makeSine (numSamples, f / rate);
            filters.process (x.data(), numSamples, 1);
            const auto fit = ferrox::test::fitSine (x.data() + numSamples / 2, numSamples / 2, f / rate);
            EXPECT_NEAR (ferrox::test::toDecibels (fit.amplitude), ferrox::test::toDecibels (closedFormGain (f, rate)), 0.05);
        }
        // The designs themselves: -3 dB at the high-pass corner, the shelf's +15 dB far above its own.
        EXPECT_NEAR (ferrox::test::toDecibels (closedFormGain (100.0, rate)), -3.01, 0.05);
        EXPECT_NEAR (ferrox::test::toDecibels (closedFormGain (15000.0, rate)), 15.0, 0.5);
    }
}
