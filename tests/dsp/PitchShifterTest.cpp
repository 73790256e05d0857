/*
 * Feeds sines, impulses and silence through a pitch shifter that reads a ring buffer at a speed
 * set by the ratio. The spectrum of the output shows where a tone lands, while the read position
 * and buffer are inspected directly for wrapping, size and precision. Ring and crossfade lengths
 * scale with the rate given to prepare, so the delay in seconds stays the same.
 */
#include <thrum/dsp/PitchShifter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// Correlates the windowed signal with one complex sinusoid. The sum is not normalised, so only
// results from inputs of equal length can be compared.
double magnitudeAt (const std::vector<float>& x, double freqHz)
{
    std::complex<double> sum;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) n / (double) x.size()); // Hann
        sum += w * (double) x[n] * std::polar (1.0, -2.0 * M_PI * freqHz * (double) n / sampleRate);
    }
    return std::abs (sum);
}

struct ShiftCase
{
    float ratio;
    double expectedHz;
};

class PitchShifterRatio : public ::testing::TestWithParam<ShiftCase>
{
};

TEST_P (PitchShifterRatio, MovesASineToTheShiftedFrequency)
{
    const auto [ratio, expectedHz] = GetParam();
    auto shifter = std::make_unique<ferrox::PitchShifter>();
    shifter->reset();
    shifter->setRatio (ratio);

    constexpr double inputHz = 1000.0;
    std::vector<float> out (96000);
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = shifter->processSample ((float) std::sin (2.0 * M_PI * inputHz * (double) n / sampleRate));

    // After the ring has filled, the strongest component is at the shifted frequency.
    const std::vector<float> tail (out.begin() + 40000, out.end());
    const auto atExpected = magnitudeAt (tail, expectedHz);
    // The list includes the 1000 Hz input, so an unshifted remainder also fails the test. The 1 Hz
    // gap skips the entry that is the expected tone itself.
    for (const auto other : { 250.0, 500.0, 1000.0, 2000.0, 4000.0 })
        if (std::abs (other - expectedHz) > 1.0)
            EXPECT_GT (atExpected, 4.0 * magnitudeAt (tail, other)) << other << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Ratios,
                          PitchShifterRatio,
                          ::testing::Values (ShiftCase { 0.5f, 500.0 }, ShiftCase { 1.0f, 1000.0 }, ShiftCase { 2.0f, 2000.0 }, ShiftCase { 0.25f, 250.0 }));

TEST (PitchShifter, ReadPositionRestartsAtExactlyZero)
{
    auto shifter = std::make_unique<ferrox::PitchShifter>();
    shifter->reset();
    shifter->setRatio (1.5f);
    // Adding 1.5 gives 32769.25, past the ring's 32768 samples. The position restarts at 0 and
    // drops the excess of 1.25.
    shifter->readPosition = 32767.75f;
    shifter->processSample (0.0f);
    EXPECT_EQ (shifter->readPosition, 0.0f);

    shifter->readPosition = 100.25f;
    shifter->processSample (0.0f);
    EXPECT_FLOAT_EQ (shifter->readPosition, 101.75f);
}
TEST (PitchShifter, RingAndCrossfadeAreTimesAndTheHeadsDelayTheSameAtEveryRate)
{
    // At ratio 1 head 2 carries the signal half a ring behind the write head: 170.7 ms at every rate.
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        auto shifter = std::make_unique<ferrox::PitchShifter>();
        shifter->prepare (rate);
        // Half the ring is rounded and then doubled, which keeps the length even: at 44.1 kHz
        // 7526.4 becomes 7526 and the ring 15052.
        EXPECT_EQ (shifter->getBufferLength(), 2 * (int) std::lround (16384.0 * rate / 96000.0));
        EXPECT_EQ (shifter->getCrossfadeLength(), (int) std::lround (2048.0 * rate / 96000.0));
        EXPECT_EQ (shifter->buffer.size(), 2 * (size_t) shifter->getBufferLength());

        shifter->setRatio (1.0f);
        // 0.3 s outlasts the 0.1707 s delay, so the impulse comes out within the loop.
        const auto length = (int) std::lround (0.3 * rate);
        auto peakAt = -1;
        auto peak = 0.0f;
        for (int n = 0; n < length; ++n)
            if (const auto y = std::abs (shifter->processSample (n == 0 ? 1.0f : 0.0f)); y > peak)
            {
                peak = y;
                peakAt = n;
            }
        EXPECT_NEAR (peak, 1.0f, 1.0e-6f);
        // At 48 kHz half the ring is 8192 samples, and 8192 / 48000 = 0.17067 s.
        EXPECT_NEAR (peakAt / rate, 0.17067, 1.0e-4);
    }
}

TEST (PitchShifter, ShiftsBySemitonesAtAHighRate)
{
    // At 16 times 48 kHz the ring holds 262144 samples: the read position must still step by the exact ratio.
    constexpr double rate = 768000.0;
    auto shifter = std::make_unique<ferrox::PitchShifter>();
    shifter->prepare (rate);
    const auto ratio = std::exp2 (7.0f / 12.0f);
    shifter->setRatio (ratio);
    // Floats near 200000 are 1/64 apart, so a float position would round each step and drift far
    // beyond the tolerance over 10000 steps. The position ends near 214983, short of the wrap at
    // 262144.
    shifter->readPosition = 200000.0;
    for (int n = 0; n < 10000; ++n)
        shifter->processSample (0.0f);
    EXPECT_NEAR (shifter->readPosition, 200000.0 + 10000.0 * (double) ratio, 1.0e-3);
}
} // namespace
