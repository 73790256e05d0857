/*
 * Checks the oversampler by measuring signals that go through it, and the smoother by stepping it.
 * upsample() filters a block at the higher rate into buffers the oversampler owns and returns
 * pointers to them; the caller may change their content before downsample() filters it back to the
 * host rate. downsample() takes no length, so it relies on the upsample() before it. Filter state
 * runs on from block to block, so the frequency tests feed several blocks and judge the last one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tallow/Utils/src/ButterworthOversampler.hpp>
#include <tallow/Utils/src/OnePoleSmoother.hpp>

#include <cmath>
#include <cstring>
#include <vector>

using TallowDISTRHO::ButterworthOversampler;
using TallowDISTRHO::OnePoleSmoother;

namespace
{
constexpr double pi = 3.14159265358979323846;

double closedFormMagnitude (double frequencyHz, double rateHz, double cutoffHz)
{
    const double ratio = std::tan (pi * frequencyHz / rateHz) / std::tan (pi * cutoffHz / rateHz);
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 16.0));
}

/** Amplitude of one frequency over a whole number of its cycles. */
double amplitudeAt (const float* samples, int count, double frequencyHz, double rateHz)
{
    // Correlating with both a cosine and a sine makes the result independent of phase. Over whole
    // cycles, other tones with whole cycles cancel: 960 samples at 48 kHz last 20 ms, which holds
    // 20 cycles of 1 kHz and 160 of 8 kHz.
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * pi * frequencyHz * i / rateHz;
        re += samples[i] * std::cos (phase);
        im += samples[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / count;
}

std::vector<float> sine (int count, double frequencyHz, double rateHz, int startSample = 0, float amplitude = 0.5f)
{
    // startSample sets the phase, so blocks made with successive offsets join into one unbroken
    // tone.
    std::vector<float> samples (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * pi * frequencyHz * (startSample + i) / rateHz));
    return samples;
}

/** Runs one block up and down with nothing in between; returns the left output. */
std::vector<float> roundTrip (ButterworthOversampler& oversampler, int factor, const std::vector<float>& input, double rateHz)
{
    std::vector<float> left (input.size()), right (input.size());
    // Both channels get the same input, so any difference between the outputs means that the
    // channels are not treated alike.
    oversampler.upsample (factor, static_cast<uint32_t> (input.size()), rateHz, input.data(), input.data());
    oversampler.downsample (left.data(), right.data());
    EXPECT_EQ (left, right);
    return left;
}
} // namespace

TEST (ButterworthOversampler, FactorOneCopiesExactly)
{
    ButterworthOversampler oversampler;
    const auto input = sine (512, 1000.0, 48000.0);
    const auto work = oversampler.upsample (1, 512, 48000.0, input.data(), input.data());
    EXPECT_EQ (std::memcmp (work.left, input.data(), 512 * sizeof (float)), 0);

    work.right[7] = 3.0f; // what the caller does in between reaches the output untouched
    std::vector<float> left (512), right (512);
    oversampler.downsample (left.data(), right.data());
    EXPECT_EQ (left, input);
    EXPECT_EQ (right[7], 3.0f);
}

TEST (ButterworthOversampler, EveryFactorKeepsDcAtUnity)
{
    for (int factor : { 2, 4, 8, 16 })
    {
        ButterworthOversampler oversampler;
        oversampler.prepare (512);
        const std::vector<float> ones (512, 1.0f);
        std::vector<float> out;
        // The filters start from rest and need time to settle on the constant input, so out keeps
        // just the last of the 20 blocks for the check.
        for (int block = 0; block < 20; ++block)
            out = roundTrip (oversampler, factor, ones, 48000.0);

        EXPECT_EQ (oversampler.getLength(), static_cast<uint32_t> (factor * 512));
        for (float sample : out)
            ASSERT_NEAR (sample, 1.0f, 1.0e-5f) << factor;
    }
}

TEST (ButterworthOversampler, PassbandPassesAndImagesAreRemovedOnTheWayUp)
{
    constexpr double rate = 48000.0;
    for (int factor : { 2, 4, 16 })
    {
        ButterworthOversampler oversampler;
        oversampler.prepare (960);
        const double oversampledRate = rate * factor;
        const float* work = nullptr;
        std::vector<float> out;
        for (int block = 0; block < 6; ++block)
        {
            const auto input = sine (960, 1000.0, rate, block * 960);
            work = oversampler.upsample (factor, 960, rate, input.data(), input.data()).left;
            if (block == 5)
            {
                // Zero-stuffing puts images of the 1 kHz tone around every multiple of the host rate.
                const int count = 960 * factor;
                // Zero-stuffing alone would leave the tone at 1/factor of its level. Finding 0.5
                // here shows that the upsampler makes up for that.
                EXPECT_NEAR (amplitudeAt (work, count, 1000.0, oversampledRate), 0.5, 0.01);
                // 47 kHz is the image at 48 - 1. The bound allows 20 percent above the theoretical
                // response, plus a small floor for float noise.
                EXPECT_LE (amplitudeAt (work, count, 47000.0, oversampledRate),
                           1.2 * 0.5 * closedFormMagnitude (47000.0, oversampledRate, 20000.0) + 1.0e-6);
                EXPECT_LT (amplitudeAt (work, count, 47000.0, oversampledRate), 0.5 * 1.0e-3); // below -60 dB
            }
            std::vector<float> left (960), right (960);
            oversampler.downsample (left.data(), right.data());
            out = left;
        }
        EXPECT_NEAR (amplitudeAt (out.data(), 960, 1000.0, rate), 0.5, 0.01) << factor;
    }
}

TEST (ButterworthOversampler, DownFilterRejectsAboveTheCutoff)
{
    constexpr double rate = 48000.0;
    constexpr int factor = 4;
    constexpr double oversampledRate = rate * factor;
    constexpr double toneHz = 40000.0; // would fold to 8 kHz

    ButterworthOversampler oversampler;
    oversampler.prepare (960);
    const std::vector<float> silence (960, 0.0f);
    std::vector<float> out (960), right (960);
    for (int block = 0; block < 8; ++block)
    {
        // Upsampling silence serves to set the block's length and obtain the buffers. Their
        // content is then replaced by a tone made at the oversampled rate, so the down filter
        // alone is measured. The tone's offsets count oversampled samples, 3840 a block.
        const auto work = oversampler.upsample (factor, 960, rate, silence.data(), silence.data());
        const auto tone = sine (960 * factor, toneHz, oversampledRate, block * 960 * factor);
        std::copy (tone.begin(), tone.end(), work.left);
        std::copy (tone.begin(), tone.end(), work.right);
        oversampler.downsample (out.data(), right.data());
    }

    // The ratio of tangents is about 2.26 and its eighth power about 680, so the tone should come
    // out near 0.5 / 680, or 0.0007. It is measured at 48 - 40 = 8 kHz, where decimation folds it.
    const double expected = 0.5 * closedFormMagnitude (toneHz, oversampledRate, 20000.0);
    EXPECT_NEAR (amplitudeAt (out.data(), 960, rate - toneHz, rate), expected, 0.05 * expected);
    EXPECT_LT (expected, 0.5 * 3.2e-3); // below -50 dB
}

TEST (ButterworthOversampler, FactorChangeRedesignsAndClearsStateInTheSameBlock)
{
    const auto first = sine (512, 3000.0, 48000.0);
    const auto second = sine (512, 5000.0, 48000.0, 512);

    ButterworthOversampler switched;
    switched.prepare (512);
    roundTrip (switched, 4, first, 48000.0);
    // Exact equality with an oversampler that did not see the first block shows that no 4x state,
    // from the way up or down, leaks into the 2x output.
    const auto afterSwitch = roundTrip (switched, 2, second, 48000.0);

    ButterworthOversampler fresh;
    fresh.prepare (512);
    EXPECT_EQ (afterSwitch, roundTrip (fresh, 2, second, 48000.0));

    // Without a change the state carries over, so the blocks join up.
    ButterworthOversampler continuing;
    roundTrip (continuing, 2, first, 48000.0);
    EXPECT_NE (roundTrip (continuing, 2, second, 48000.0), afterSwitch);
}

TEST (ButterworthOversampler, BuffersAreSizedByPrepareAndReused)
{
    ButterworthOversampler oversampler;
    // Capacity counts oversampled samples: 512 of them hold 512 / 16 = 32 host frames at 16x.
    // prepare() takes host frames instead and makes room for them at 16x.
    EXPECT_EQ (oversampler.getCapacity(), 512u);
    EXPECT_EQ (oversampler.getMaxFrames (16), 32u);

    oversampler.prepare (1024);
    EXPECT_EQ (oversampler.getCapacity(), 16u * 1024u);
    EXPECT_EQ (oversampler.getMaxFrames (16), 1024u);
    EXPECT_EQ (oversampler.getMaxFrames (1), 16u * 1024u);

    const std::vector<float> input (1024, 0.25f);
    const float* big = oversampler.upsample (16, 1024, 44100.0, input.data(), input.data()).left;
    const float* small = oversampler.upsample (16, 64, 44100.0, input.data(), input.data()).left;
    EXPECT_EQ (big, small);
    EXPECT_EQ (oversampler.getLength(), 16u * 64u);

    oversampler.prepare (256); // never shrinks
    EXPECT_EQ (oversampler.getCapacity(), 16u * 1024u);
}

TEST (ButterworthOversampler, BlockBeyondTheBuffersIsCutNotOverrun)
{
    ButterworthOversampler oversampler; // 512 samples: 32 frames at 16x
    const std::vector<float> input (100, 0.5f);
    // -1 marks samples that downsample() has not written. 100 frames at 16x need 1600 samples but
    // 512 fit, so the block is cut to 32 frames and index 32 is the first one left alone.
    std::vector<float> left (100, -1.0f), right (100, -1.0f);

    ::testing::internal::CaptureStderr();
    oversampler.upsample (16, 100, 48000.0, input.data(), input.data());
    EXPECT_THAT (::testing::internal::GetCapturedStderr(), ::testing::HasSubstr ("assertion failure"));
    EXPECT_EQ (oversampler.getLength(), 512u);

    oversampler.downsample (left.data(), right.data());
    EXPECT_EQ (left[32], -1.0f); // frames past the cut are not written
}

TEST (ButterworthOversampler, CutoffStaysValidAtLowHostRates)
{
    // The expected values fit the larger of half the rate minus 4 kHz and 0.4 times the rate. At
    // 44100 Hz 18050 wins over 17640; at 11025 Hz 4410 wins over 1512.5.
    EXPECT_EQ (ButterworthOversampler::cutoffFor (44100.0), 18050.0f);
    EXPECT_EQ (ButterworthOversampler::cutoffFor (48000.0), 20000.0f);
    EXPECT_EQ (ButterworthOversampler::cutoffFor (96000.0), 44000.0f);
    EXPECT_EQ (ButterworthOversampler::cutoffFor (8000.0), 3200.0f); // 4 kHz below Nyquist would be 0 Hz
    EXPECT_EQ (ButterworthOversampler::cutoffFor (11025.0), 4410.0f);

    ButterworthOversampler oversampler;
    const std::vector<float> ones (256, 1.0f);
    std::vector<float> out;
    for (int block = 0; block < 20; ++block)
        out = roundTrip (oversampler, 2, ones, 8000.0);
    EXPECT_EQ (oversampler.getCutoffHz(), 3200.0f);
    for (float sample : out)
        ASSERT_NEAR (sample, 1.0f, 1.0e-5f);
}

TEST (OnePoleSmoother, GlidesFromZeroToItsTarget)
{
    OnePoleSmoother smoother (1.0f);
    smoother.setTime (20.0f, 48000.0);
    // The first argument of setTime enters the coefficient as a frequency, here 20 Hz, so a larger
    // number makes the glide faster.
    const float coefficient = static_cast<float> (std::exp (-2.0 * pi * 20.0 / 48000.0));
    EXPECT_NEAR (coefficient, 0.99738f, 1.0e-5f);

    EXPECT_EQ (smoother.next(), 1.0f - coefficient);
    EXPECT_EQ (smoother.getValue(), 1.0f); // the target, not the glide

    // One time constant (1 / (2 pi 20) s) covers 1 - 1/e of the way.
    OnePoleSmoother timed (1.0f);
    timed.setTime (20.0f, 48000.0);
    float value = 0.0f;
    for (int i = 0; i < static_cast<int> (std::lround (48000.0 / (2.0 * pi * 20.0))); ++i)
        value = timed.next();
    EXPECT_NEAR (value, 1.0 - std::exp (-1.0), 2.0e-3);

    timed.setTarget (-0.5f);
    EXPECT_EQ (timed.getValue(), -0.5f);
    // One second is about 126 time constants, ample for the glide to arrive.
    for (int i = 0; i < 48000; ++i)
        value = timed.next();
    // In float the glide settles within a few ulps' worth of its last step.
    EXPECT_NEAR (value, -0.5f, 1.0e-5f);
}
