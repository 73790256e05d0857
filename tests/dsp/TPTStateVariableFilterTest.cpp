/*
 * Checks a state variable filter in two ways: a scalar instance against the closed-form response
 * of its analogue prototype, and a four-lane SIMD instance against four scalar ones. In the scalar
 * tests, parameters are written straight into the filter's fields, prepare turns them into
 * coefficients and clears the state, and samples then go through one at a time. The response tests
 * discard the start-up transient and correlate what follows with a complex exponential, so a
 * measured value can be compared with theory. The four-lane tests share a fixture that gives lane
 * i of the vector filter the same settings as scalar filter i.
 */
#include <thrum/dsp/TPTStateVariableFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
using Batch = xsimd::batch<float, xsimd::sse2>;
using Filter = ferrox::TPTStateVariableFilter<float>;
using Filter4 = ferrox::TPTStateVariableFilter<Batch>;
using Outputs = Filter::Outputs;

// The middle field is the maximum block size; the tests step single samples, so only the sample
// rate and channel count vary.
juce::dsp::ProcessSpec makeSpec (double sampleRate, juce::uint32 numChannels)
{
    return { sampleRate, 512, numChannels };
}

// The fields have to be set before prepare, which derives the coefficients from them. Setting k
// here matters because the coefficients follow k, not resonance: the four-lane fixture sets k
// alone and still has to match filters configured here.
void configure (Filter& filter, double sampleRate, float cutoffHz, float q, juce::uint32 numChannels = 1)
{
    filter.cutoffFrequency = cutoffHz;
    filter.resonance = q;
    filter.k = 1.0f / q;
    filter.prepare (makeSpec (sampleRate, numChannels));
}

// Complex gains relative to the input cosine, so they carry phase as well as magnitude.
struct Response
{
    std::complex<double> lowpass, bandpass, highpass;
};

// The analogue SVF through the bilinear transform pre-warped at the cutoff:
// s = j tan (w / 2) / g, LP = 1 / D, BP = s / D, HP = s^2 / D with D = s^2 + k s + 1.
Response closedFormResponse (double sampleRate, double cutoffHz, double q, double frequencyHz)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto g = std::tan (pi * cutoffHz / sampleRate);
    // Dividing by g puts s exactly at j when the frequency equals the cutoff. With Q = 4 the
    // denominator is then -1 + j/4 + 1 = j/4, which gives a lowpass of -4j, a bandpass of 4 and a
    // highpass of 4j.
    const std::complex<double> s (0.0, std::tan (pi * frequencyHz / sampleRate) / g);
    const auto d = s * s + s / q + 1.0;
    return { 1.0 / d, s / d, s * s / d };
}

// Drives the filter with a cosine and correlates the settled outputs with the
// complex exponential over a whole number of periods.
Response measureResponse (Filter& filter, double sampleRate, double frequencyHz)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto w = 2.0 * pi * frequencyHz / sampleRate;
    // A fifth of a second lets the transient die away before anything is summed. At 48 kHz that is
    // 9600 samples, followed by 4800 measured ones, which hold 45 periods of 450 Hz. A frequency
    // that leaves a partial period in the window would leak into the result.
    const int settle = (int) sampleRate / 5;
    const int measure = (int) sampleRate / 10; // whole periods for multiples of 10 Hz

    Response r {};
    for (int n = 0; n < settle + measure; ++n)
    {
        const auto out = filter.processSample (0, (float) std::cos (w * n));
        if (n < settle)
            continue;
        // Over whole periods the cosine times the exponential sums to measure / 2, because the
        // double-frequency half cancels. The factor 2 / measure therefore makes a filter that
        // passes its input unchanged read 1. The phase must use the same n as the input, or the
        // result would be rotated.
        const auto e = std::polar (2.0 / measure, -w * n);
        r.lowpass += (double) out.lowpass * e;
        r.bandpass += (double) out.bandpass * e;
        r.highpass += (double) out.highpass * e;
    }
    return r;
}

TEST (TPTStateVariableFilter, DefaultCoefficients)
{
    Filter constructed;
    Filter prepared;
    configure (prepared, 44100.0, 1000.0f, 0.70710677f);

    for (const auto* f : { &constructed, &prepared })
    {
        EXPECT_FLOAT_EQ (f->g, 0.07135868f);
        EXPECT_FLOAT_EQ (f->a1, 0.90415215f);
        EXPECT_FLOAT_EQ (f->a2, 0.06451911f);
        EXPECT_FLOAT_EQ (f->a3, 0.004603998f);
        EXPECT_FLOAT_EQ (f->ak, 1.3431833f);
        EXPECT_FLOAT_EQ (f->k, 1.4142135f);
        EXPECT_FLOAT_EQ (f->kGain, 1.4142135f);
    }
    // A filter that has only been constructed already holds default coefficients but has no
    // per-channel state; prepare creates that from the channel count.
    EXPECT_EQ (constructed.sampleRate, 44100.0);
    EXPECT_TRUE (constructed.ic1eq.empty());

    // Every lane of the four-lane filter starts from the same defaults.
    Filter4 fourLane;
    for (size_t lane = 0; lane < 4; ++lane)
    {
        // The cutoff and k are plain defaults and must match exactly, while the values below are
        // computed and get a rounding margin.
        EXPECT_EQ (fourLane.cutoffFrequency.get (lane), 1000.0f);
        EXPECT_EQ (fourLane.k.get (lane), 1.4142135f);
        EXPECT_NEAR (fourLane.g.get (lane), 0.07135868f, 1.0e-7f);
        EXPECT_NEAR (fourLane.a1.get (lane), 0.90415215f, 1.0e-6f);
        EXPECT_NEAR (fourLane.ak.get (lane), 1.3431833f, 1.0e-6f);
    }
}

TEST (TPTStateVariableFilter, ResponseMatchesClosedFormAtKnownFrequencies)
{
    struct Case
    {
        double sampleRate;
        float cutoffHz, q;
        double frequencyHz;
    };
    const Case cases[] = {
        { 48000.0, 1000.0f, 0.70710677f, 1000.0 }, // at the cutoff: |LP| = |HP| = Q
        { 48000.0, 1000.0f, 0.70710677f, 100.0 },
        { 48000.0, 1000.0f, 0.70710677f, 8000.0 },
        { 48000.0, 500.0f, 4.0f, 500.0 },
        { 48000.0, 500.0f, 4.0f, 450.0 },
        { 48000.0, 12000.0f, 0.5f, 20000.0 }, // near Nyquist, where pre-warping matters
        { 44100.0, 200.0f, 2.0f, 1000.0 },
        { 96000.0, 5000.0f, 1.0f, 2500.0 },
    };

    for (const auto& c : cases)
    {
        Filter filter;
        configure (filter, c.sampleRate, c.cutoffHz, c.q);
        const auto measured = measureResponse (filter, c.sampleRate, c.frequencyHz);
        const auto expected = closedFormResponse (c.sampleRate, c.cutoffHz, c.q, c.frequencyHz);

        SCOPED_TRACE (testing::Message() << "fs " << c.sampleRate << " fc " << c.cutoffHz << " Q " << c.q << " f " << c.frequencyHz);
        // The outputs can grow to about Q near the cutoff, so the allowed error grows with it:
        // 0.004 for Q = 4, but still 0.001 for Q = 0.5.
        const auto tolerance = 1.0e-3 * std::max (1.0, (double) c.q);
        // The distance is taken between complex numbers, so a phase error fails too: 0.01 rad at
        // unit magnitude is already ten times the smallest tolerance.
        EXPECT_LT (std::abs (measured.lowpass - expected.lowpass), tolerance);
        EXPECT_LT (std::abs (measured.bandpass - expected.bandpass), tolerance);
        EXPECT_LT (std::abs (measured.highpass - expected.highpass), tolerance);
    }

    // The closed form itself: at the cutoff both LP and HP have magnitude Q.
    const auto atCutoff = closedFormResponse (48000.0, 500.0, 4.0, 500.0);
    EXPECT_NEAR (std::abs (atCutoff.lowpass), 4.0, 1.0e-9);
    EXPECT_NEAR (std::abs (atCutoff.highpass), 4.0, 1.0e-9);
}

// A constant input is the s = 0 case of the closed form, where the lowpass gain is 1 and the other
// two are 0.
TEST (TPTStateVariableFilter, ConstantInputSettlesToLowpass)
{
    Filter filter;
    configure (filter, 48000.0, 300.0f, 0.70710677f);

    Outputs out {};
    for (int n = 0; n < 48000; ++n)
        out = filter.processSample (0, 0.75f);

    EXPECT_NEAR (out.lowpass, 0.75f, 1.0e-5f);
    EXPECT_NEAR (out.bandpass, 0.0f, 1.0e-5f);
    EXPECT_NEAR (out.highpass, 0.0f, 1.0e-5f);
}

TEST (TPTStateVariableFilter, ChannelsKeepSeparateStatesAndPrepareClearsThem)
{
    Filter filter;
    configure (filter, 48000.0, 1000.0f, 2.0f, 2);

    // Channel 1 is fed silence while channel 0 rings; it must stay silent.
    for (int n = 0; n < 64; ++n)
    {
        filter.processSample (0, n == 0 ? 1.0f : 0.0f);
        const auto quiet = filter.processSample (1, 0.0f);
        ASSERT_EQ (quiet.lowpass, 0.0f);
        ASSERT_EQ (quiet.bandpass, 0.0f);
    }
    // Shows that channel 0 really holds energy. Without this the silence on channel 1 would prove
    // little, and the prepare below would have nothing to clear.
    EXPECT_NE (filter.ic1eq[0], 0.0f);

    filter.prepare (makeSpec (48000.0, 3));
    // An assertion that stops the test, because the loop below indexes three channels.
    ASSERT_EQ (filter.ic1eq.size(), 3u);
    for (size_t ch = 0; ch < 3; ++ch)
    {
        EXPECT_EQ (filter.ic1eq[ch], 0.0f);
        EXPECT_EQ (filter.ic2eq[ch], 0.0f);
    }
}

// The coefficients must come out as if k were k / kScale, here 0.5 / 0.25 = 2, while the k field
// itself keeps 0.5. These values are powers of two, so the division is exact and the comparisons
// can demand equality.
TEST (TPTStateVariableFilter, ScaledDampingVariantUsesKOverKScale)
{
    Filter scaled;
    scaled.cutoffFrequency = 2000.0f;
    scaled.k = 0.5f;
    scaled.kScale = 0.25f;
    scaled.prepareWithKScale (makeSpec (48000.0, 1));

    Filter reference;
    reference.cutoffFrequency = 2000.0f;
    reference.k = 0.5f / 0.25f;
    reference.prepare (makeSpec (48000.0, 1));

    EXPECT_EQ (scaled.k, 0.5f);
    EXPECT_EQ (scaled.g, reference.g);
    EXPECT_EQ (scaled.a1, reference.a1);
    EXPECT_EQ (scaled.a2, reference.a2);
    EXPECT_EQ (scaled.a3, reference.a3);
    EXPECT_EQ (scaled.ak, reference.ak);
}

// At the cutoff s = j, so the expression reduces to (k A) / (k / A) = A^2 = G. For 12 dB, G is
// about 3.98 and A about 2.0; for 0 dB numerator and denominator are equal and the bell is flat.
TEST (TPTStateVariableFilter, BellFormMatchesTheAnalogueBell)
{
    // A bell of peak gain G = A^2 at the cutoff: (s^2 + k A s + 1) / (s^2 + (k / A) s + 1),
    // through the same pre-warped bilinear transform.
    constexpr double fs = 48000.0, fc = 685.0, q = 0.45;
    const auto pi = juce::MathConstants<double>::pi;

    for (const auto gainDB : { -12.0, 0.0, 12.0 })
    {
        Filter filter;
        configure (filter, fs, (float) fc, (float) q);
        // Takes a linear gain, not decibels, and is called once prepare has run.
        filter.setBellGain ((float) juce::Decibels::decibelsToGain (gainDB));
        const auto A = std::sqrt (juce::Decibels::decibelsToGain (gainDB));

        for (const auto f : { 50.0, 200.0, 500.0, 685.0, 1000.0, 3000.0, 12000.0 })
        {
            const std::complex<double> s (0.0, std::tan (pi * f / fs) / std::tan (pi * fc / fs));
            const auto k = 1.0 / q;
            const auto expected = std::abs ((s * s + k * A * s + 1.0) / (s * s + (k / A) * s + 1.0));

            const auto w = 2.0 * pi * f / fs;
            // The window is twice that of measureResponse because 685 Hz is not a multiple of 10
            // Hz: 0.2 s holds 137 whole periods, where 0.1 s would hold 68.5.
            const int settle = (int) fs / 5, measure = (int) fs / 5; // whole periods for multiples of 5 Hz
            std::complex<double> measured {};
            for (int n = 0; n < settle + measure; ++n)
            {
                const auto y = filter.processBellSample (0, (float) std::cos (w * n));
                if (n >= settle)
                    measured += (double) y * std::polar (2.0 / measure, -w * n);
            }

            SCOPED_TRACE (testing::Message() << gainDB << " dB at " << f << " Hz");
            EXPECT_NEAR (juce::Decibels::gainToDecibels (std::abs (measured)), juce::Decibels::gainToDecibels (expected), 0.01);
        }
        // The gain field holds the peak gain G rather than its root A, which would read 6 dB for a
        // 12 dB bell.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (filter.gain), gainDB, 1.0e-4);
    }
}

// The fixture is built anew for each test, so state and coefficients changed in one test do not
// reach the next. The lanes differ widely in cutoff and Q, so a mix-up between lanes shows up as a
// large error.
class FourLaneFilter : public testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int numChannels = 2;
    static constexpr float cutoffs[4] = { 80.0f, 950.0f, 6000.0f, 19000.0f };
    static constexpr float qs[4] = { 0.5f, 0.70710677f, 3.0f, 10.0f };

    void SetUp() override
    {
        alignas (16) float k[4];
        for (size_t lane = 0; lane < 4; ++lane)
        {
            configure (scalar[lane], sampleRate, cutoffs[lane], qs[lane], numChannels);
            k[lane] = 1.0f / qs[lane];
        }

        vector.cutoffFrequency = Batch::load_aligned (cutoffs);
        vector.k = Batch::load_aligned (k);
        vector.prepare (makeSpec (sampleRate, numChannels));
    }

    // Runs noise through both and returns the largest difference of any output.
    float largestOutputDifference()
    {
        // The fixed seed repeats the same noise on each call, but the filters are not reset here
        // and carry on from the state they are in.
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        float worst = 0.0f;

        for (int n = 0; n < 4096; ++n)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                alignas (16) float in[4];
                for (auto& x : in)
                    x = dist (rng);

                const auto out = vector.processSample (ch, Batch::load_aligned (in));
                alignas (16) float lp[4], bp[4], hp[4];
                out.lowpass.store_aligned (lp);
                out.bandpass.store_aligned (bp);
                out.highpass.store_aligned (hp);

                for (size_t lane = 0; lane < 4; ++lane)
                {
                    // The scalar filter steps the same channel with the same input as its lane, so
                    // both recursions stay aligned sample by sample.
                    const auto ref = scalar[lane].processSample (ch, in[lane]);
                    worst = std::max ({ worst, std::abs (lp[lane] - ref.lowpass), std::abs (bp[lane] - ref.bandpass), std::abs (hp[lane] - ref.highpass) });
                }
            }
        }
        return worst;
    }

    Filter scalar[4];
    Filter4 vector;
};

TEST_F (FourLaneFilter, CoefficientsMatchFourScalarFilters)
{
    // The vector tangent may differ from the scalar one in the last bit.
    for (size_t lane = 0; lane < 4; ++lane)
    {
        // The margin is relative because g spans a wide range: about 0.005 for the 80 Hz lane and
        // 2.9 for the 19 kHz lane.
        EXPECT_NEAR (vector.g.get (lane), scalar[lane].g, 2.0e-7f * scalar[lane].g);
        EXPECT_NEAR (vector.a1.get (lane), scalar[lane].a1, 1.0e-6f);
        EXPECT_NEAR (vector.a2.get (lane), scalar[lane].a2, 1.0e-6f);
        EXPECT_NEAR (vector.a3.get (lane), scalar[lane].a3, 1.0e-6f * std::max (1.0f, scalar[lane].a3));
        EXPECT_NEAR (vector.ak.get (lane), scalar[lane].ak, 1.0e-6f);
    }
}

// Coefficients that differ by rounding feed a recursive state, so the outputs are only required to
// agree closely.
TEST_F (FourLaneFilter, OutputsMatchFourScalarFiltersLaneByLane)
{
    EXPECT_LT (largestOutputDifference(), 1.0e-4f);
}

// Copying the scalar coefficients removes the tangent as a source of difference, leaving only the
// per-sample arithmetic. A zero difference then requires both versions to round alike at each
// step. k needs no copy, since SetUp gives both sides the same 1 / q.
TEST_F (FourLaneFilter, StepIsBitExactWithEqualCoefficients)
{
    alignas (16) float g[4], a1[4], a2[4], a3[4], ak[4];
    for (size_t lane = 0; lane < 4; ++lane)
    {
        g[lane] = scalar[lane].g;
        a1[lane] = scalar[lane].a1;
        a2[lane] = scalar[lane].a2;
        a3[lane] = scalar[lane].a3;
        ak[lane] = scalar[lane].ak;
    }
    // This overwrites what prepare computed in SetUp; preparing again or setting the cutoff
    // afterwards would undo it.
    vector.g = Batch::load_aligned (g);
    vector.a1 = Batch::load_aligned (a1);
    vector.a2 = Batch::load_aligned (a2);
    vector.a3 = Batch::load_aligned (a3);
    vector.ak = Batch::load_aligned (ak);

    EXPECT_EQ (largestOutputDifference(), 0.0f);
}

TEST_F (FourLaneFilter, SetCutoffFrequencyRecomputesEveryLane)
{
    alignas (16) const float newCutoffs[4] = { 100.0f, 200.0f, 400.0f, 800.0f };
    // No prepare follows, so the setter itself has to refresh the coefficients, using the stored
    // sample rate and each lane's k. The new cutoff differs from SetUp's in all four lanes (80 to
    // 100 Hz, 19000 to 800 Hz), so a lane left stale would fail.
    vector.setCutoffFrequency (Batch::load_aligned (newCutoffs));

    for (size_t lane = 0; lane < 4; ++lane)
    {
        Filter reference;
        configure (reference, sampleRate, newCutoffs[lane], qs[lane]);
        EXPECT_EQ (vector.cutoffFrequency.get (lane), newCutoffs[lane]);
        EXPECT_NEAR (vector.g.get (lane), reference.g, 2.0e-7f * reference.g);
        EXPECT_NEAR (vector.a1.get (lane), reference.a1, 1.0e-6f);
        EXPECT_NEAR (vector.ak.get (lane), reference.ak, 1.0e-6f);
    }
}
} // namespace
