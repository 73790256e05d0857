#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include "MagnitudeCurve.h"
#include "MinimumPhase.h"

#include <cmath>
#include <complex>
#include <vector>

using namespace ferrox::irdesign;

namespace
{
/** |H| on the bins of an fftSize-point transform for a filter b / a (coefficients of z^-n). */
std::vector<double> magnitudeOf (const std::vector<double>& b, const std::vector<double>& a, int fftSize)
{
    std::vector<double> magnitude ((size_t) fftSize / 2 + 1);
    for (size_t k = 0; k < magnitude.size(); ++k)
    {
        const auto w = 2.0 * M_PI * (double) k / fftSize;
        std::complex<double> num, den;
        for (size_t n = 0; n < b.size(); ++n)
            num += b[n] * std::polar (1.0, -w * (double) n);
        for (size_t n = 0; n < a.size(); ++n)
            den += a[n] * std::polar (1.0, -w * (double) n);
        magnitude[k] = std::abs (num / den);
    }
    return magnitude;
}
} // namespace

TEST (MinimumPhase, RecoversKnownMinimumPhaseResponsesFromTheirMagnitude)
{
    struct Case
    {
        const char* what;
        std::vector<double> b, a;
        std::vector<double> expected; // first samples of the minimum-phase response
    };
    const Case cases[] = {
        { "one pole", { 1.0 }, { 1.0, -0.9 }, { 1.0, 0.9, 0.81, 0.729, 0.6561, 0.59049 } },
        // A zero outside the unit circle is reflected inside: the response turns round.
        { "maximum-phase pair", { 1.0, -2.5 }, { 1.0 }, { 2.5, -1.0, 0.0, 0.0 } },
        { "zero and pole", { 1.0, 0.5 }, { 1.0, -0.5 }, { 1.0, 1.0, 0.5, 0.25, 0.125 } },
    };
    for (const auto& c : cases)
    {
        const auto h = minimumPhaseResponse (magnitudeOf (c.b, c.a, 1024), 1024);
        ASSERT_EQ (h.size(), 1024u);
        for (size_t n = 0; n < c.expected.size(); ++n)
            EXPECT_NEAR (h[n], c.expected[n], 1.0e-9) << c.what << " at " << n;
    }
}

TEST (MinimumPhase, KeepsTheMagnitudeOfADesignedCurveAndFrontLoadsItsEnergy)
{
    constexpr int order = 14, fftSize = 1 << order;
    const auto magnitude = designMagnitude (
        { highPass2 (80.0, 1.2), bell (120.0, 1.4, 4.0), bell (2500.0, 1.5, 5.0), lowPass2 (5000.0, 0.8), lowPass2 (6000.0, 0.6) },
        { 99u, 3.0, 500.0, 2000.0, 8.0 },
        48000.0,
        fftSize);
    const auto h = minimumPhaseResponse (magnitude, fftSize);

    std::vector<float> spectrum ((size_t) (2 * fftSize), 0.0f);
    for (int n = 0; n < fftSize; ++n)
        spectrum[(size_t) n] = (float) h[(size_t) n];
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());
    for (size_t k = 1; k <= (size_t) fftSize / 2; ++k)
    {
        const auto designedDb = 20.0 * std::log10 (magnitude[k]);
        if (designedDb > -80.0)
        {
            ASSERT_NEAR (20.0 * std::log10 (spectrum[k]), designedDb, 0.05) << k;
        }
    }

    // Minimum phase: the energy arrives as early as the magnitude allows, most
    // of it in the first few milliseconds, and has died away long before the
    // middle of the transform, where the designs cut their responses.
    double total = 0.0, first5ms = 0.0, late = 0.0;
    for (int n = 0; n < fftSize; ++n)
    {
        const auto e = h[(size_t) n] * h[(size_t) n];
        total += e;
        if (n < 240)
            first5ms += e;
        if (n >= fftSize / 8 && n < fftSize / 2)
            late += e;
    }
    EXPECT_GT (first5ms / total, 0.95);
    EXPECT_LT (10.0 * std::log10 (late / total), -80.0);
}
