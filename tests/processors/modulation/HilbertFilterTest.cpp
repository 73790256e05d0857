#include <thrum/processors/modulation/HilbertFilter.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

using ferrox::modulation::HilbertFilter;

namespace
{
/** The same sections and delay evaluated in double precision. */
struct ReferenceHilbert
{
    struct Section
    {
        double a, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double process (double x)
        {
            const auto y = (x + y2) * a - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    ReferenceHilbert()
    {
        for (size_t i = 0; i < 4; ++i)
        {
            path1[i].a = (double) HilbertFilter::path1Coefficients[i];
            path2[i].a = (double) HilbertFilter::path2Coefficients[i];
        }
    }

    std::pair<double, double> process (double x)
    {
        auto p = x;
        for (auto& s : path1)
            p = s.process (p);
        const auto out1 = z;
        z = p;
        auto q = x;
        for (auto& s : path2)
            q = s.process (q);
        return { out1, q };
    }

    std::array<Section, 4> path1 { { { 0.0 }, { 0.0 }, { 0.0 }, { 0.0 } } };
    std::array<Section, 4> path2 { { { 0.0 }, { 0.0 }, { 0.0 }, { 0.0 } } };
    double z = 0.0;
};

/** The exact response of one path at w (radians per sample): the product of (a - z^-2) / (1 - a z^-2), times z^-1 for path 1. */
std::complex<double> exactResponse (const std::array<float, 4>& coefficients, double w, bool delayed)
{
    const auto z2 = std::polar (1.0, -2.0 * w);
    std::complex<double> h = delayed ? std::polar (1.0, -w) : 1.0;
    for (const auto a : coefficients)
        h *= ((double) a - z2) / (1.0 - (double) a * z2);
    return h;
}

/** The DFT of an impulse response at w. */
std::complex<double> dft (const std::vector<float>& h, double w)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar (1.0, -w * (double) n);
    return sum;
}

double degrees (double radians)
{
    return radians * 180.0 / juce::MathConstants<double>::pi;
}

/** out2's phase lead over out1 in degrees, wrapped to -180..180. */
double leadDegrees (std::complex<double> h1, std::complex<double> h2)
{
    return degrees (std::arg (h2 / h1));
}
} // namespace

TEST (HilbertFilter, ImpulseResponseMatchesTheSectionsInDoublePrecision)
{
    HilbertFilter filter;
    ReferenceHilbert reference;

    // Every section works in z^-2, and path 1 is one sample late, so the paths interleave.
    const std::array<float, 6> firstOut1 { 0.0f, 0.40920362f, 0.0f, -0.78729093f, 0.0f, -0.21671379f };
    const std::array<float, 6> firstOut2 { 0.11103979f, 0.0f, -0.75316304f, 0.0f, 0.34579182f, 0.0f };

    for (int n = 0; n < 4000; ++n)
    {
        const auto x = n == 0 ? 1.0f : 0.0f;
        const auto [out1, out2] = filter.processSample (x);
        const auto [ref1, ref2] = reference.process (x);
        ASSERT_NEAR (out1, ref1, 2.0e-6) << n;
        ASSERT_NEAR (out2, ref2, 2.0e-6) << n;
        if (n < 6)
        {
            EXPECT_NEAR (out1, firstOut1[(size_t) n], 1.0e-7f) << n;
            EXPECT_NEAR (out2, firstOut2[(size_t) n], 1.0e-7f) << n;
        }
    }
}

TEST (HilbertFilter, PhaseDifferenceAndMagnitudeFollowTheExactSections)
{
    constexpr double fs = 48000.0;
    std::vector<float> h1 (65536), h2 (65536);
    HilbertFilter filter;
    for (size_t n = 0; n < h1.size(); ++n)
        std::tie (h1[n], h2[n]) = filter.processSample (n == 0 ? 1.0f : 0.0f);

    for (const auto freq : { 20.0, 22.0, 50.0, 200.0, 1000.0, 5000.0, 12000.0, 20000.0, 23978.0 })
    {
        SCOPED_TRACE (freq);
        const auto w = juce::MathConstants<double>::twoPi * freq / fs;
        const auto e1 = exactResponse (HilbertFilter::path1Coefficients, w, true);
        const auto e2 = exactResponse (HilbertFilter::path2Coefficients, w, false);
        const auto m1 = dft (h1, w);
        const auto m2 = dft (h2, w);

        // All-pass sections: each path has unit magnitude.
        EXPECT_NEAR (std::abs (m1), 1.0, 1.0e-4);
        EXPECT_NEAR (std::abs (m2), 1.0, 1.0e-4);

        // The float filter keeps the sections' own phase difference.
        EXPECT_NEAR (leadDegrees (m1, m2), leadDegrees (e1, e2), 0.01);

        // Which is about 90 degrees over the band, as designed (88.4 degrees at 20 Hz).
        if (freq >= 22.0)
            EXPECT_NEAR (leadDegrees (e1, e2), 90.0, 0.72);
        else
            EXPECT_NEAR (leadDegrees (e1, e2), 88.4, 0.1);
    }
}

TEST (HilbertFilter, SettledSineAndConstant)
{
    // A 1 kHz sine: the two outputs form a unit circle (their squares sum to 1) within 0.5 %.
    HilbertFilter filter;
    double worst = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        const auto [out1, out2] = filter.processSample (std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) n / 48000.0f));
        if (n > 24000)
            worst = std::max (worst, std::abs (std::hypot ((double) out1, (double) out2) - 1.0));
    }
    EXPECT_LT (worst, 0.005);

    // A constant settles to itself on both outputs (four sections of gain -1 at 0 Hz).
    filter.reset();
    std::pair<float, float> last;
    for (int n = 0; n < 20000; ++n)
        last = filter.processSample (1.0f);
    EXPECT_NEAR (last.first, 1.0f, 1.5e-5f);
    EXPECT_NEAR (last.second, 1.0f, 1.5e-5f);
}

TEST (HilbertFilter, BlockFormMatchesSamplesAndResetRestarts)
{
    std::vector<float> a (300), b (300, 7.0f);
    for (size_t n = 0; n < a.size(); ++n)
        a[n] = std::sin (0.05f * (float) n) + (n == 3 ? 1.0f : 0.0f);
    const auto input = a;

    HilbertFilter blockFilter, sampleFilter;
    blockFilter.processBlock (a.data(), b.data(), 0); // nothing happens
    EXPECT_EQ (a, input);
    EXPECT_EQ (b[0], 7.0f);

    // Split over two blocks: the history carries across.
    blockFilter.processBlock (a.data(), b.data(), 100);
    blockFilter.processBlock (a.data() + 100, b.data() + 100, 200);
    for (size_t n = 0; n < a.size(); ++n)
    {
        const auto [out1, out2] = sampleFilter.processSample (input[n]);
        ASSERT_EQ (a[n], out1) << n;
        ASSERT_EQ (b[n], out2) << n;
    }

    blockFilter.reset();
    HilbertFilter fresh;
    for (const auto x : input)
        ASSERT_EQ (blockFilter.processSample (x), fresh.processSample (x));
}

//==============================================================================
using ferrox::modulation::RateMappedHilbertFilter;

namespace
{
/** The two paths' impulse responses, long enough for the lowest frequencies to have died away. */
template <typename Filter>
std::pair<std::vector<float>, std::vector<float>> impulseResponses (Filter& filter, int length)
{
    std::vector<float> h1 ((size_t) length), h2 ((size_t) length);
    for (size_t n = 0; n < h1.size(); ++n)
        std::tie (h1[n], h2[n]) = filter.processSample (n == 0 ? 1.0f : 0.0f);
    return { h1, h2 };
}
} // namespace

TEST (RateMappedHilbertFilter, AtTheDesignRateItIsTheHilbertFilter)
{
    RateMappedHilbertFilter mapped;
    mapped.prepare (48000.0);
    HilbertFilter plain;
    const auto [m1, m2] = impulseResponses (mapped, 8000);
    const auto [p1, p2] = impulseResponses (plain, 8000);
    for (size_t n = 0; n < m1.size(); ++n)
    {
        ASSERT_NEAR (m1[n], p1[n], 2.0e-6f) << n;
        ASSERT_NEAR (m2[n], p2[n], 2.0e-6f) << n;
    }
}

TEST (RateMappedHilbertFilter, KeepsItsPhasesAndItsQuadratureBandInHertzAtEveryRate)
{
    // Each path's phase at a frequency is the 48 kHz one (the bilinear transform's warping
    // apart, which grows towards the 48 kHz Nyquist frequency), and the paths stay 90 degrees
    // apart from 22 Hz to 20 kHz; the plain filter's band would start at 22 Hz x fs / 48 kHz.
    HilbertFilter atDesignRate;
    const auto [d1, d2] = impulseResponses (atDesignRate, 1 << 16);
    for (const auto rate : { 44100.0, 96000.0, 192000.0, 384000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        RateMappedHilbertFilter filter;
        filter.prepare (rate);
        const auto [h1, h2] = impulseResponses (filter, (int) std::lround ((1 << 16) * rate / 48000.0));
        for (const auto freq : { 22.0, 50.0, 200.0, 1000.0, 2000.0, 5000.0, 12000.0, 20000.0 })
        {
            SCOPED_TRACE (freq);
            const auto w = juce::MathConstants<double>::twoPi * freq / rate;
            const auto m1 = dft (h1, w);
            const auto m2 = dft (h2, w);
            EXPECT_NEAR (std::abs (m1), 1.0, 1.0e-3);
            EXPECT_NEAR (std::abs (m2), 1.0, 1.0e-3);
            EXPECT_NEAR (leadDegrees (m1, m2), 90.0, 0.75);

            if (freq <= 2000.0)
            {
                const auto wd = juce::MathConstants<double>::twoPi * freq / 48000.0;
                EXPECT_NEAR (degrees (std::arg (m1 / dft (d1, wd))), 0.0, 1.0);
                EXPECT_NEAR (degrees (std::arg (m2 / dft (d2, wd))), 0.0, 1.0);
            }
        }
    }
}

TEST (RateMappedHilbertFilter, PrepareClearsTheHistory)
{
    RateMappedHilbertFilter used, fresh;
    for (int n = 0; n < 100; ++n)
        used.processSample (std::sin (0.1f * (float) n));
    used.prepare (96000.0);
    fresh.prepare (96000.0);
    for (int n = 0; n < 100; ++n)
    {
        const auto x = n == 3 ? 1.0f : 0.0f;
        ASSERT_EQ (used.processSample (x), fresh.processSample (x)) << n;
    }
}
