/*
 * Holds an elliptic low-pass cascade to its design: prototype sections against reference numbers,
 * the response computed from the coefficients, and the gain measured on sample streams. The
 * computed path runs from setCutoff through getCoefficients into responseDB, which scanResponse
 * sweeps over a band to find the ripple extremes. The measured path resets the filter, drives a
 * sine through processBlock and fits the settled output. Both paths expect a passband from 0 to
 * -0.1 dB and a stopband at -60 dB. The last test compares block and sample processing for exact
 * equality.
 */
#include "SineFit.h"

#include <thrum/dsp/EllipticLowpass.h>

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
using ferrox::EllipticLowpass;
using ferrox::test::fitSine;
using ferrox::test::makeSine;
using ferrox::test::toDecibels;

/** The cascade's magnitude response in dB, evaluated from its float coefficients in double. */
template <int Order>
double responseDB (const EllipticLowpass<Order>& filter, double hz, double sampleRate)
{
    const auto zInv = std::polar (1.0, -ferrox::test::twoPi * hz / sampleRate);
    std::complex<double> h { 1.0, 0.0 };
    for (int i = 0; i < EllipticLowpass<Order>::numSections; ++i)
    {
        const auto& c = filter.getCoefficients (i);
        // Dividing by the whole denominator, a0 included, gives the right gain whether or not a0
        // is 1. The casts keep the float rounding already in the coefficients but add no further
        // float rounding.
        h *= ((double) c.b0 + (double) c.b1 * zInv + (double) c.b2 * zInv * zInv)
             / ((double) c.a0 + (double) c.a1 * zInv + (double) c.a2 * zInv * zInv);
    }
    return toDecibels (std::abs (h));
}

/** The digital stopband edge: the analog edge 1 / k times the pre-warped cutoff, mapped back. */
double stopbandEdgeHz (double edgeRatio, double cutoffHz, double sampleRate)
{
    const auto pi = ferrox::test::twoPi / 2.0;
    // The bilinear transform warps frequency by tan, so the edge ratio holds between the tangents,
    // not between the frequencies. For 23880 Hz at 96 kHz the tangent is 0.9922, times 1.179673 is
    // 1.1704, and atan maps that back to about 26395 Hz.
    return sampleRate / pi * std::atan (edgeRatio * std::tan (pi * cutoffHz / sampleRate));
}

struct ResponseExtremes
{
    double minDB = 1.0e9, maxDB = -1.0e9;
};

// Takes 20001 evenly spaced points, both ends included. The grid has to be fine enough to land
// close to the ripple peaks, because the caller checks that the peaks are reached as well as that
// they are not exceeded.
template <int Order>
ResponseExtremes scanResponse (const EllipticLowpass<Order>& filter, double fromHz, double toHz, double sampleRate)
{
    ResponseExtremes extremes;
    constexpr int points = 20000;
    for (int i = 0; i <= points; ++i)
    {
        const auto db = responseDB (filter, fromHz + (toHz - fromHz) * i / points, sampleRate);
        extremes.minDB = std::min (extremes.minDB, db);
        extremes.maxDB = std::max (extremes.maxDB, db);
    }
    return extremes;
}

/** Gain of the float filter, in dB, measured by driving a sine through it. */
template <int Order>
double measuredGainDB (EllipticLowpass<Order>& filter, double hz, double sampleRate)
{
    // One filter is measured at many frequencies, so the state left by the previous sine has to go
    // first.
    filter.reset();
    auto x = makeSine (16384, hz / sampleRate);
    filter.processBlock (x.data(), (int) x.size(), 0);
    // The start-up transient falls into the first 4096 samples; the other 12288 are fitted.
    const int skip = 4096;
    return toDecibels (fitSine (x.data() + skip, (int) x.size() - skip, hz / sampleRate).amplitude);
}

// 1 / k of the order-4 and order-8 designs.
constexpr double order4EdgeRatio = 3.259744;
constexpr double order8EdgeRatio = 1.179673;
} // namespace

TEST (EllipticLowpass, PrototypeMatchesTheReferenceDesign)
{
    struct Reference
    {
        double w, q, r;
    };
    const Reference order4[] = { { 0.8126359, 0.6256284, 105.37145 }, { 1.1478475, 2.3245995, 9.381603 } };
    const Reference order8[] = { { 0.5215271, 0.6121853, 76.94096 },
                                 { 0.7865227, 1.513372, 4.973878 },
                                 { 0.9535488, 4.179113, 1.886175 },
                                 { 1.0180969, 16.78557, 1.369511 } };

    const auto expectSection = [] (const ferrox::EllipticPrototypeSection& s, const Reference& ref)
    {
        EXPECT_NEAR (s.poleFrequency, ref.w, ref.w * 2.0e-6);
        EXPECT_NEAR (s.poleQuality, ref.q, ref.q * 2.0e-6);
        EXPECT_NEAR (s.zeroRatio, ref.r, ref.r * 2.0e-6);
    };

    const EllipticLowpass<4> filter4;
    for (int i = 0; i < 2; ++i)
        expectSection (filter4.getPrototype (i), order4[i]);

    const EllipticLowpass<8> filter8;
    for (int i = 0; i < 4; ++i)
        expectSection (filter8.getPrototype (i), order8[i]);
}

template <int Order>
void checkRippleAndStopband (double edgeRatio, double cutoffHz, double sampleRate)
{
    SCOPED_TRACE (testing::Message() << "order " << Order << ", " << cutoffHz << " Hz at " << sampleRate << " Hz");

    EllipticLowpass<Order> filter;
    filter.setCutoff ((float) cutoffHz, (float) sampleRate);

    // 0.1 dB equiripple passband: reaches both 0 dB and -0.1 dB, never beyond.
    const auto pass = scanResponse (filter, 0.0, cutoffHz, sampleRate);
    // Each extreme is bounded from both sides: one bound catches too much ripple, the other a
    // passband flatter than the design.
    EXPECT_LE (pass.maxDB, 0.002);
    EXPECT_GE (pass.maxDB, -0.002);
    EXPECT_GE (pass.minDB, -0.102);
    EXPECT_LE (pass.minDB, -0.098);
    // An even-order equiripple response starts at the bottom of its ripple, so 0 Hz sits at -0.1
    // dB and not at 0 dB.
    EXPECT_NEAR (responseDB (filter, 0.0, sampleRate), -0.1, 0.002);
    EXPECT_NEAR (responseDB (filter, cutoffHz, sampleRate), -0.1, 0.002); // the pre-warped edge lands on the cutoff

    // 60 dB stopband from the edge up; the ripple peaks touch -60 dB, so the edge is no earlier.
    const auto stopEdge = stopbandEdgeHz (edgeRatio, cutoffHz, sampleRate);
    // Half the sample rate corresponds to infinite analog frequency. An even-order elliptic
    // response keeps a finite level there, so the scan can include that end point.
    const auto stop = scanResponse (filter, stopEdge, sampleRate * 0.5, sampleRate);
    EXPECT_LE (stop.maxDB, -59.95);
    EXPECT_GE (stop.maxDB, -60.3);
    EXPECT_GT (responseDB (filter, stopEdge * 0.995, sampleRate), -60.0);
}

TEST (EllipticLowpass, ResponseHasTheDesignedRippleAndStopbandEdge)
{
    checkRippleAndStopband<4> (order4EdgeRatio, 23880.0, 96000.0);
    checkRippleAndStopband<8> (order8EdgeRatio, 23880.0, 96000.0);
    checkRippleAndStopband<8> (order8EdgeRatio, 21939.75, 132300.0);
    checkRippleAndStopband<8> (order8EdgeRatio, 5000.0, 48000.0);
    checkRippleAndStopband<4> (order4EdgeRatio, 2000.0, 44100.0);

    // The reference edges of 2x over-sampling from 48 kHz.
    EXPECT_NEAR (stopbandEdgeHz (order4EdgeRatio, 23880.0, 96000.0), 38836.7, 0.5);
    EXPECT_NEAR (stopbandEdgeHz (order8EdgeRatio, 23880.0, 96000.0), 26394.8, 0.5);
}

TEST (EllipticLowpass, SinesDrivenThroughTheFilterShowTheSameResponse)
{
    const double fs = 96000.0, fc = 23880.0;

    EllipticLowpass<4> filter4;
    filter4.setCutoff ((float) fc, (float) fs);
    EllipticLowpass<8> filter8;
    filter8.setCutoff ((float) fc, (float) fs);

    for (const auto hz : { 100.0, 1000.0, 10000.0, 20000.0, 23000.0, 23800.0 })
    {
        SCOPED_TRACE (hz);
        for (const auto db : { measuredGainDB (filter4, hz, fs), measuredGainDB (filter8, hz, fs) })
        {
            EXPECT_LE (db, 0.005);
            EXPECT_GE (db, -0.105);
        }
    }

    // The lowest tones lie just above the stopband edges for this cutoff: 39000 Hz over 38836.7 Hz
    // here, 26500 Hz over 26394.8 Hz for order 8.
    for (const auto hz : { 39000.0, 41000.0, 45000.0, 47000.0 })
        EXPECT_LE (measuredGainDB (filter4, hz, fs), -59.9) << hz;
    for (const auto hz : { 26500.0, 28000.0, 33000.0, 40000.0, 47000.0 })
        EXPECT_LE (measuredGainDB (filter8, hz, fs), -59.9) << hz;

    // In the transition band the filter is plainly neither passing nor stopping.
    const auto transition = measuredGainDB (filter4, 30000.0, fs);
    EXPECT_LT (transition, -3.0);
    EXPECT_GT (transition, -59.0);
}

TEST (EllipticLowpass, ChannelsKeepSeparateStatesAndBothPathsAgree)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> left (512), right (512);
    for (auto& v : left)
        v = dist (rng);
    for (auto& v : right)
        v = dist (rng);

    EllipticLowpass<8> stereo, mono;
    stereo.setNumChannels (2);
    stereo.setCutoff (10000.0f, 48000.0f);
    mono.setCutoff (10000.0f, 48000.0f);

    auto stereoLeft = left;
    std::vector<float> monoLeft (left.size());
    for (int start = 0; start < 512; start += 64)
    {
        // Noise goes through channel 1 between the left blocks, so a shared state would show up in
        // the next left block.
        stereo.processBlock (stereoLeft.data() + start, 64, 0);
        stereo.processBlock (right.data() + start, 64, 1);

        for (int n = start; n < start + 64; ++n)
            monoLeft[(size_t) n] = mono.processSample (left[(size_t) n], 0);
    }

    // Exact equality also requires the state to carry over the borders of the 64-sample blocks.
    for (size_t n = 0; n < left.size(); ++n)
        ASSERT_EQ (stereoLeft[n], monoLeft[n]) << "sample " << n;
}
