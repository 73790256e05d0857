/*
 * Checks an envelope-controlled filter against closed-form gains and a sample-by-sample reference.
 * A bench feeds one buffer per input port and returns one per output port: output 0 is the
 * filtered audio, output 1 the level that moves the cutoff. That level comes from a follower on
 * the audio when input 1 is disconnected, from input 1 when it is connected, or from a smoothed
 * knob in direct control. In each case the cutoff is the frequency times one plus depth times
 * level, held below a limit. Steady tones are measured at the end of a run, once the filter has
 * settled.
 */
#include <thrum/processors/other/EnvelopeFilter.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// This is 10 to the power -6/20, a drop of 6 dB. It applies in each filter mode, so the expected
// gains below are all multiplied by it.
constexpr float outputGain = 0.5011872f;
constexpr double pi = 3.141592653589793;

/** One channel of a sine, or of a constant when freqHz is 0. */
juce::AudioBuffer<float> tone (double freqHz, float amplitude, int numSamples, int numChannels = 1, double rate = sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, freqHz > 0.0 ? amplitude * (float) std::sin (2.0 * pi * freqHz * n / rate) : amplitude);
    return buffer;
}

/** The steady amplitude of output 0's channel 0 over the last quarter of the signal. */
double steadyAmplitude (const juce::AudioBuffer<float>& output, double freqHz, double rate = sampleRate)
{
    // The first three quarters are left for the filter and the level to settle. The fit takes its
    // frequency in cycles per sample, hence the division by the rate.
    const auto length = output.getNumSamples() / 4;
    const auto fit = ferrox::test::fitSine (output.getReadPointer (0) + output.getNumSamples() - length, length, freqHz / rate);
    return fit.amplitude;
}

/** The band-pass weight times the bilinear SVF band-pass magnitude (peak 1 / k) at f for a centre fc and damping k. */
double bandpassGain (double f, double fc, double k, double rate = sampleRate)
{
    // Both frequencies go through the tangent because the bilinear transform warps them alike,
    // which puts w at exactly 1 when f equals fc. The gain there is sqrt 2 / k, so 1 for k = sqrt
    // 2. For f = 1000 and fc = 250, w is about 4 and the gain about 0.35.
    const auto w = std::tan (pi * f / rate) / std::tan (pi * fc / rate);
    return std::sqrt (2.0) * w / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + k * k * w * w);
}

/** The filter as written out sample by sample, for a cutoff chosen per 16-sample group from the level. */
struct ReferenceFilter
{
    // The damping, the inverse of Q. The three weights mix the low-pass, band-pass and high-pass
    // outputs, and s1 and s2 carry the two integrator states from sample to sample, so each
    // channel needs a filter of its own.
    float k;
    float lpWeight, bpWeight, hpWeight;
    float s1 = 0.0f, s2 = 0.0f;

    std::vector<float> run (const float* x, const float* level, int numSamples, float freq, float depth, double rate)
    {
        std::vector<float> y ((size_t) numSamples);
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, hpk = 0.0f;
        for (int n = 0; n < numSamples; ++n)
        {
            // The group's first sample sets the coefficients for all 16. Sample 0 counts as a
            // group start, so the zeros above are replaced before they are used.
            if (n % 16 == 0)
            {
                // The upper limit keeps the tangent below finite, as it grows without bound at
                // half the rate. At 44100 Hz the 20000 applies; at 22050 Hz it is 0.48 times the
                // rate, 10584 Hz.
                const auto fc = juce::jlimit (20.0f, juce::jmin (20000.0f, (float) (0.48 * rate)), freq * (1.0f + depth * level[n]));
                const auto g = std::tan (3.1415927f * fc / (float) rate);
                a1 = 1.0f / (1.0f + g * (g + k));
                a2 = g * a1;
                a3 = g * a2;
                hpk = a1 * (k + g);
            }
            // The three outputs are solved directly from the old states, with no one-sample delay
            // in the feedback. They satisfy hp = x - k * bp - lp, which is what a1 and hpk are
            // arranged to give.
            const auto v = x[n] - s2;
            const auto bp = a2 * v + a1 * s1;
            const auto lp = s2 + a2 * s1 + a3 * v;
            const auto hp = a1 * v - hpk * s1;
            // The states move on only after all three outputs are computed, since lp and hp still
            // need the old s1.
            s1 = 2.0f * bp - s1;
            s2 = 2.0f * lp - s2;
            y[(size_t) n] = outputGain * (lp * lpWeight + bp * bpWeight + hp * hpWeight);
        }
        return y;
    }
};

struct EnvelopeBench : ProcessorBench
{
    // Every test starts from no resonance, Q = 1/sqrt 2, and a 250 Hz cutoff, and overrides what
    // it needs. The leading :: picks the constants above even if the base class has members of the
    // same names.
    explicit EnvelopeBench (double rate = ::sampleRate) : ProcessorBench ("Envelope Filter", rate, ::blockSize)
    {
        setParameter ("res", 0.0f);
        setParameter ("freq", 250.0f);
    }
};
} // namespace

TEST (EnvelopeFilter, DescribesItself)
{
    EnvelopeFilter filter;
    EXPECT_EQ (filter.getName(), "Envelope Filter");
    EXPECT_EQ (filter.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (filter.getInputPortType (1), PortType::Level);
    EXPECT_EQ (filter.getOutputPortType (1), PortType::Level);
    EXPECT_EQ (filter.getUIOptions().backgroundColour, juce::Colour (0xFFA448A4));
    EXPECT_EQ (filter.getUIOptions().powerColour, juce::Colour (0xFFE7E700));
    // A connected Level input takes the follower's place, so its speed has nothing to act on.
    EXPECT_EQ (filter.getParametersDisabledWhenConnected().at (1), juce::StringArray { "speed" });

    auto& vts = filter.getVTS();
    EXPECT_NEAR (vts.getParameter ("freq")->convertFrom0to1 (0.5f), 250.0f, 0.5f);
    EXPECT_EQ (vts.getParameter ("filter_type")->getCurrentValueAsText(), "Lowpass");
    // Speed runs against time: 1 is the fastest attack, 5 ms, and 0 the slowest, 100 ms. The
    // middle, 20 ms, is neither the halfway point of 52.5 ms nor the geometric mean of about 22.4
    // ms.
    EXPECT_EQ (EnvelopeFilter::attackTimeMs (1.0f), 5.0f);
    EXPECT_NEAR (EnvelopeFilter::attackTimeMs (0.5f), 20.0f, 0.01f);
    EXPECT_EQ (EnvelopeFilter::attackTimeMs (0.0f), 100.0f);
}

TEST (EnvelopeFilter, FixedOutputGainInEveryMode)
{
    // Sense 0 holds the cutoff at "freq" (250 Hz); res 0 gives Q = 1/sqrt 2.
    struct Case
    {
        int type;
        double freqHz; // 0: DC; 24000: the alternating signal at Nyquist
        double expectedGain;
    };
    // With Q = 1/sqrt 2 the low-pass and high-pass both stand at Q, sqrt 0.5, at the cutoff
    // itself, and each reaches 1 at its own end of the spectrum.
    const Case cases[] = {
        { EnvelopeFilter::Lowpass, 0.0, 1.0 },
        { EnvelopeFilter::Lowpass, 250.0, std::sqrt (0.5) },
        { EnvelopeFilter::Bandpass, 250.0, 1.0 }, // the weight sqrt 2 times the peak Q
        { EnvelopeFilter::Bandpass, 1000.0, bandpassGain (1000.0, 250.0, std::sqrt (2.0)) },
        { EnvelopeFilter::Highpass, 24000.0, 1.0 },
        { EnvelopeFilter::Highpass, 250.0, std::sqrt (0.5) },
    };

    for (const auto& c : cases)
    {
        EnvelopeBench bench;
        bench.setParameter ("filter_type", (float) c.type);
        bench.setParameter ("sense", 0.0f);
        bench.setInputConnected (1, false);

        // A sine at 24000 Hz sampled at 48000 Hz from phase zero is zero at every sample, so the
        // Nyquist case is written as alternating signs instead.
        juce::AudioBuffer<float> input (1, 24000);
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (0, n, c.freqHz == 0.0 ? 0.5f : c.freqHz == 24000.0 ? (n % 2 == 0 ? 0.5f : -0.5f) : 0.5f * (float) std::sin (2.0 * pi * c.freqHz * n / sampleRate));
        const auto out = bench.run ({ input });

        // For a constant or an alternating signal the settled magnitude is the same at each
        // sample, so the last one is enough; a sine needs the fit.
        const auto last = std::abs (out[0].getSample (0, out[0].getNumSamples() - 1));
        const auto measured = c.freqHz == 0.0 || c.freqHz == 24000.0 ? last / 0.5 : steadyAmplitude (out[0], c.freqHz) / 0.5;
        EXPECT_NEAR (measured, outputGain * c.expectedGain, 2.0e-3) << "type " << c.type << " at " << c.freqHz << " Hz";
    }
}

TEST (EnvelopeFilter, SenseZeroKeepsTheCutoffWhateverTheLevel)
{
    // With a constant cutoff the filter is linear: ten times the input gives ten times the output.
    Signals quiet, loud;
    for (auto [signals, amplitude] : { std::pair { &quiet, 0.05f }, std::pair { &loud, 0.5f } })
    {
        // A new bench for each amplitude starts both runs from the same state, so the comparison
        // holds from sample 0, transient included.
        EnvelopeBench bench;
        bench.setParameter ("sense", 0.0f);
        bench.setInputConnected (1, false);
        *signals = bench.run ({ tone (700.0, amplitude, 4096) });
    }
    for (int n = 0; n < 4096; ++n)
        ASSERT_NEAR (loud[0].getSample (0, n), 10.0f * quiet[0].getSample (0, n), 1.0e-5f) << n;
    EXPECT_GT (loud[1].getSample (0, 4095), 10.0f * quiet[1].getSample (0, 4095) - 1.0e-4f) << "the follower still runs";
}

TEST (EnvelopeFilter, CutoffFollowsTheFollowersLevel)
{
    for (const auto type : { EnvelopeFilter::Lowpass, EnvelopeFilter::Bandpass, EnvelopeFilter::Highpass })
    {
        EnvelopeBench bench;
        bench.setParameter ("res", 0.3f);
        bench.setParameter ("sense", 0.7f);
        bench.setParameter ("speed", 0.8f);
        bench.setParameter ("filter_type", (float) type);
        bench.setInputConnected (1, false);

        // A tone that swells and fades, in stereo with the channels apart.
        const int length = 9600;
        juce::AudioBuffer<float> input (2, length);
        for (int n = 0; n < length; ++n)
        {
            // Half a sine period, from 0 up to 1 and back, takes the follower through both its
            // attack and its release.
            const auto envelope = (float) std::sin (pi * n / length);
            input.setSample (0, n, envelope * (float) std::sin (2.0 * pi * 440.0 * n / sampleRate));
            input.setSample (1, n, 0.5f * envelope * (float) std::sin (2.0 * pi * 1300.0 * n / sampleRate));
        }
        const auto out = bench.run ({ input });

        // The level: the follower on the mean of the channels' magnitudes.
        const auto attack = EnvelopeFilter::attackTimeMs (0.8f);
        // One sample lasts 1000 / 48000, about 0.0208 ms. The coefficient is the share of the
        // remaining distance covered in that time; the release takes four times as long as the
        // attack.
        const auto attackCoeff = 1.0f - std::exp (-1000.0f / (float) sampleRate / attack);
        const auto releaseCoeff = 1.0f - std::exp (-1000.0f / (float) sampleRate / (4.0f * attack));
        std::vector<float> level ((size_t) length);
        float y = 0.0f;
        bool rising = true;
        for (int n = 0; n < length; ++n)
        {
            const auto x = 0.5f * (std::abs (input.getSample (0, n)) + std::abs (input.getSample (1, n)));
            // The coefficient depends on whether the previous step rose, not on whether x is above
            // y now, so a change of direction takes effect one sample late. The flag starts as
            // rising.
            const auto next = y + (x - y) * (rising ? attackCoeff : releaseCoeff);
            // This must come before y is overwritten, or the comparison would always be false.
            rising = next > y;
            y = next;
            level[(size_t) n] = y;
            ASSERT_NEAR (out[1].getSample (0, n), y, 1.0e-5f) << n;
        }

        // Q grows exponentially from 0.707 at resonance 0 to 5 at resonance 1. At 0.3 it is about
        // 1.27, which makes k about 0.79.
        const auto k = 1.0f / (0.70710677f * std::pow (7.0710678f, 0.3f));
        for (int ch = 0; ch < 2; ++ch)
        {
            // One weight is on at a time, and the band-pass one is sqrt 2. The comparisons need
            // Lowpass, Bandpass and Highpass to have the values 0, 1 and 2.
            ReferenceFilter reference { k, type == 0 ? 1.0f : 0.0f, type == 1 ? 1.4142135f : 0.0f, type == 2 ? 1.0f : 0.0f };
            // Blocks of 512 are multiples of 16, so the groups line up with the reference's.
            const auto expected = reference.run (input.getReadPointer (ch), level.data(), length, 250.0f, 20.0f * 0.7f, sampleRate);
            for (int n = 0; n < length; ++n)
                ASSERT_NEAR (out[0].getSample (ch, n), expected[(size_t) n], 2.0e-5f) << "type " << type << " channel " << ch << " sample " << n;
        }
    }
}

TEST (EnvelopeFilter, LevelInputSetsTheCentreOfTheBandPass)
{
    // freq 250 Hz, sense 0.5 (depth 10), level 0.3: the band-pass peaks at 1 kHz.
    for (const auto freqHz : { 1000.0, 600.0, 2500.0 })
    {
        // Input 1 stays connected here, so the level comes from the cable and the follower on the
        // audio plays no part.
        EnvelopeBench bench;
        bench.setParameter ("filter_type", (float) EnvelopeFilter::Bandpass);
        bench.setParameter ("sense", 0.5f);
        const int length = 24000;
        juce::AudioBuffer<float> level (2, length);
        juce::FloatVectorOperations::fill (level.getWritePointer (0), 0.5f, length);
        juce::FloatVectorOperations::fill (level.getWritePointer (1), 0.1f, length); // averaged, 0.3
        const auto out = bench.run ({ tone (freqHz, 0.5f, length), level });

        // The two tones off the centre matter most: a band-pass is flat at its top, so a small
        // cutoff error hardly shows at 1000 Hz but does on the slopes. The expected gains before
        // the output gain are about 1, 0.80 and 0.55.
        EXPECT_NEAR (steadyAmplitude (out[0], freqHz) / 0.5, outputGain * bandpassGain (freqHz, 1000.0, std::sqrt (2.0)), 2.0e-3) << freqHz;
        EXPECT_FLOAT_EQ (out[1].getSample (0, length - 1), 0.3f);
    }
}

TEST (EnvelopeFilter, DirectControlMovesTheCutoffByTheKnob)
{
    // Direct control: cutoff = freq (1 + 10 smoothed "freq_mod"); freq_mod 0.5 puts the peak at 6 x 250 Hz.
    EnvelopeBench bench;
    bench.setParameter ("filter_type", (float) EnvelopeFilter::Bandpass);
    bench.setParameter ("freq_mod", 0.5f);
    bench.setParameter ("sense", 0.0f); // ignored in direct control
    bench.setParameter ("direct_control", 1.0f);

    // One second per tone, so that the smoothed knob and the filter are both settled in the last
    // quarter.
    const int length = 48000;
    juce::AudioBuffer<float> level (1, length);
    juce::FloatVectorOperations::fill (level.getWritePointer (0), 1.0f, length); // ignored too
    for (const auto freqHz : { 1500.0, 800.0 })
    {
        const auto out = bench.run ({ tone (freqHz, 0.5f, length), level });
        EXPECT_NEAR (steadyAmplitude (out[0], freqHz) / 0.5, outputGain * bandpassGain (freqHz, 1500.0, std::sqrt (2.0)), 2.0e-3) << freqHz;
        EXPECT_NEAR (out[1].getSample (0, length - 1), 0.5f, 1.0e-4f) << "the Level output carries the smoothed knob";
    }

    // The knob is smoothed by the follower's attack (20 ms at speed 0.5): 1 - 1/e of a step after 20 ms.
    bench.setParameter ("freq_mod", 1.0f);
    // The step starts from the 0.5 on which the runs above settled, so it has to use the same
    // bench.
    const auto out = bench.run ({ tone (1000.0, 0.5f, 1920), juce::AudioBuffer<float> (level) });
    // Sample 959 is the 960th, which completes 20 ms at 48 kHz. The expected value is 0.5 + 0.5 *
    // 0.632, about 0.816.
    EXPECT_NEAR (out[1].getSample (0, 959), 0.5f + 0.5f * (1.0f - std::exp (-1.0f)), 2.0e-3f);
}

TEST (EnvelopeFilter, CutoffLimitStaysBelowNyquist)
{
    // Unlimited, these settings would give 1000 * (1 + 20 * 2) = 41000 Hz. At 22050 Hz the result
    // must stay under the Nyquist frequency of 11025 Hz, and a cutoff within the limits comes back
    // unchanged.
    EXPECT_EQ (EnvelopeFilter::cutoffFor (1000.0f, 20.0f, 2.0f, 44100.0), 20000.0f);
    EXPECT_EQ (EnvelopeFilter::cutoffFor (1000.0f, 20.0f, 2.0f, 96000.0), 20000.0f);
    EXPECT_LT (EnvelopeFilter::cutoffFor (1000.0f, 20.0f, 2.0f, 22050.0), 11025.0f);
    EXPECT_EQ (EnvelopeFilter::cutoffFor (100.0f, 0.0f, 0.0f, 22050.0), 100.0f);

    // Full sense, a level at the clip limit and low rates: the filter stays finite and bounded.
    for (const auto rate : { 22050.0, 32000.0, 44100.0 })
    {
        for (const auto type : { 0, 1, 2 })
        {
            EnvelopeBench bench { rate };
            bench.setParameter ("freq", 1000.0f);
            bench.setParameter ("sense", 1.0f);
            bench.setParameter ("res", 1.0f);
            bench.setParameter ("filter_type", (float) type);
            const int length = (int) rate;
            juce::AudioBuffer<float> level (1, length);
            // A level of 5 is above the clip limit, so it acts as 2 and pushes the cutoff into its
            // upper limit at each of the three rates, with the resonance at its highest.
            juce::FloatVectorOperations::fill (level.getWritePointer (0), 5.0f, length);
            const auto out = bench.run ({ tone (3000.0, 1.0f, length, 2, rate), level });
            for (int ch = 0; ch < out[0].getNumChannels(); ++ch)
                for (int n = 0; n < length; ++n)
                    ASSERT_TRUE (std::isfinite (out[0].getSample (ch, n)) && std::abs (out[0].getSample (ch, n)) < 10.0f) << rate << " type " << type;
            EXPECT_EQ (out[1].getSample (0, length - 1), 2.0f) << "the level is clipped to 2";
        }
    }
}

TEST (EnvelopeFilter, RecoversFromANonFiniteInput)
{
    EnvelopeBench bench;
    bench.setInputConnected (1, false);
    auto input = tone (300.0, 0.5f, 4 * blockSize, 2);
    // Both bad samples fall in the first block. The follower averages the channels and the filter
    // feeds back its states, so one such value would otherwise persist in every later sample.
    input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 200, std::numeric_limits<float>::infinity());
    const auto out = bench.run ({ input });
    // The second block is left out of the check as time to recover. From the third on, both the
    // audio and the level must be finite.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 2 * blockSize; n < 4 * blockSize; ++n)
            ASSERT_TRUE (std::isfinite (out[0].getSample (ch, n)) && std::isfinite (out[1].getSample (0, n))) << ch << " " << n;
    // Finite samples could also be plain silence, so the last block must carry signal as well.
    EXPECT_GT (out[0].getMagnitude (0, 3 * blockSize, blockSize), 0.01f) << "plays again";
}

TEST (EnvelopeFilter, BypassAndMissingCables)
{
    EnvelopeBench bench;
    const auto input = tone (300.0, 0.5f, blockSize, 2);
    juce::AudioBuffer<float> level (2, blockSize);
    // The channels average to (5 + 1) / 2 = 3, above the clip limit of 2, so the Level output
    // tells a clipped level from an unclipped one.
    juce::FloatVectorOperations::fill (level.getWritePointer (0), 5.0f, blockSize);
    juce::FloatVectorOperations::fill (level.getWritePointer (1), 1.0f, blockSize);

    bench.setBypassed (true);
    bench.process ({ input, level });
    ASSERT_EQ (bench.getOutput (0).getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (bench.getOutput (0).getSample (ch, n), input.getSample (ch, n));
    EXPECT_EQ (bench.getOutput (1).getSample (0, 10), 3.0f) << "the Level input's average, unclipped";

    bench.setBypassed (false);
    // Without an audio cable, output 0 must become a single silent channel even though a buffer is
    // still handed in for that port.
    bench.setInputConnected (0, false);
    bench.process ({ input, level });
    EXPECT_EQ (bench.getOutput (0).getNumChannels(), 1);
    EXPECT_EQ (bench.getOutput (0).getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (bench.getOutput (1).getSample (0, 10), 3.0f) << "no audio: the level is not clipped";
}
