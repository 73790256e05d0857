/*
 * Measures the gain of an eighth-order Butterworth low-pass on sines, first alone and then inside
 * a downsampler and an upsampler by two. Each test plays one second of a sine, drops the first
 * half so the filter's transient is gone, fits a sine of known frequency to the rest and compares
 * its level with the closed-form magnitude. Frequencies are handed to the sine helpers as a
 * fraction of the sampling rate, so a signal whose rate has changed must be fitted against its new
 * rate.
 */
#include <thrum/dsp/ButterworthFilter.h>
#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>

#include "SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Lowpass8 = ferrox::ButterworthFilter<8>;

/** |H| of an order-N digital Butterworth low-pass designed by the pre-warped bilinear transform. */
double butterworthMagnitude (double freq, double cutoff, double rate, int order)
{
    // The bilinear transform bends the frequency axis by a tangent, so the ratio is taken between
    // warped frequencies. At the cutoff it is 1 whatever the order, which gives 1 / sqrt (2), or
    // about -3 dB.
    const auto ratio = std::tan (M_PI * freq / rate) / std::tan (M_PI * cutoff / rate);
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 2.0 * order));
}

double dB (double x) { return 20.0 * std::log10 (x); }

TEST (ButterworthFilter, EighthOrderMatchesTheClosedFormMagnitude)
{
    constexpr double rate = 48000.0, cutoff = 11940.0;
    Lowpass8 filter;
    filter.setNumChannels (1);
    filter.setCutoff ((float) cutoff, (float) rate);

    for (const double freq : { 500.0, 4000.0, 9000.0, 11940.0, 13000.0, 16000.0 })
    {
        // One filter serves all the frequencies, so the ringing of the previous sine has to be
        // removed first.
        filter.reset();
        auto x = ferrox::test::makeSine (48000, freq / rate);
        filter.processBlock (x.data(), (int) x.size(), 0);
        const auto fit = ferrox::test::fitSine (x.data() + 24000, 24000, freq / rate);
        EXPECT_NEAR (dB (fit.amplitude), dB (butterworthMagnitude (freq, cutoff, rate, 8)), 0.05) << freq << " Hz";
    }
}

TEST (ButterworthFilter, DownsamplerPassesTheBandAndRemovesWhatWouldAlias)
{
    constexpr double rate = 48000.0;
    // Half the low rate, less 0.5 %: 24000 x 0.5 x 0.995 = 11940 Hz, the cutoff of the test above.
    const auto cutoff = rate / 2.0 * 0.5 * 0.995;
    ferrox::IntegerDownsampler<8, Lowpass8> down;

    for (const double freq : { 1000.0, 8000.0, 15000.0, 20000.0 })
    {
        down.prepare ({ rate, 4096, 1 }, 2);
        auto x = ferrox::test::makeSine (48000, freq / rate);
        std::vector<float> y (x.size() / 2);
        // Blocks of 4000 stay under the prepared 4096 and are even, so each yields exactly 2000
        // outputs and start / 2 is the matching write position.
        for (size_t start = 0; start < x.size(); start += 4000)
            down.process (x.data() + start, y.data() + start / 2, 0, 4000);

        // What survives shows at freq, or folded to rate - freq, at the low rate.
        const auto lowRate = rate / 2.0;
        // The low rate is 24000 Hz, so 8000 Hz stays in place while 15000 Hz folds to 9000 Hz and
        // 20000 Hz to 4000 Hz.
        const auto heard = freq < lowRate / 2.0 ? freq : lowRate - freq;
        const auto fit = ferrox::test::fitSine (y.data() + 12000, 12000, heard / lowRate);
        // The filter runs before samples are dropped, so the expected loss is that of the original
        // frequency at the high rate, not of the folded one.
        EXPECT_NEAR (dB (fit.amplitude), dB (butterworthMagnitude (freq, cutoff, rate, 8)), 0.1) << freq << " Hz";
    }
}

TEST (ButterworthFilter, UpsamplerKeepsTheLevelAndSuppressesTheImage)
{
    constexpr double lowRate = 24000.0, highRate = 48000.0;
    const auto cutoff = lowRate * 0.5 * 0.995;
    ferrox::IntegerUpsampler<8, Lowpass8> up;

    for (const double freq : { 1000.0, 6000.0, 10000.0, 11000.0 })
    {
        up.prepare ({ lowRate, 1000, 1 }, 2);
        auto x = ferrox::test::makeSine (24000, freq / lowRate);
        std::vector<float> y;
        for (size_t start = 0; start < x.size(); start += 1000)
        {
            float* channel = x.data() + start;
            const auto out = up.process (ferrox::BlockView { &channel, 1, 1000 });
            y.insert (y.end(), out.getReadPointer (0), out.getReadPointer (0) + out.numSamples);
        }

        const auto wanted = ferrox::test::fitSine (y.data() + 24000, 24000, freq / highRate);
        // Stuffing zeros between samples halves the level of the sine; expecting the bare filter
        // magnitude here means the upsampler has to make up that factor of two.
        EXPECT_NEAR (dB (wanted.amplitude), dB (butterworthMagnitude (freq, cutoff, highRate, 8)), 0.1) << freq << " Hz";

        // Zero stuffing mirrors the sine to lowRate - freq; far images sink below float precision.
        const auto imageFreq = lowRate - freq;
        const auto expected = butterworthMagnitude (imageFreq, cutoff, highRate, 8);
        const auto image = ferrox::test::fitSine (y.data() + 24000, 24000, imageFreq / highRate);
        // The 10000 and 11000 Hz sines have images at 14000 and 13000 Hz, expected near -19 and
        // -10 dB, and are compared in dB. For 1000 and 6000 Hz the expected image is below 0.001,
        // where a dB comparison would mostly measure rounding, so only an upper bound is checked.
        if (expected > 1.0e-3)
            EXPECT_NEAR (dB (image.amplitude), dB (expected), 0.5) << freq << " Hz";
        else
            EXPECT_LT (image.amplitude, 2.0e-3) << freq << " Hz";
    }
}
} // namespace
