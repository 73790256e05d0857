#include <thrum/processors/modulation/ScannerVibratoWDF.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
constexpr int numTaps = ScannerVibratoWDF::numTaps;

/** Nine tap signals of one block. */
struct Taps
{
    explicit Taps (int numSamples) : storage ((size_t) numTaps, std::vector<float> ((size_t) numSamples))
    {
        for (size_t j = 0; j < storage.size(); ++j)
            pointers[j] = storage[j].data();
    }

    std::vector<std::vector<float>> storage;
    std::array<float*, numTaps> pointers {};
};

std::vector<float> noise (int numSamples)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = dist (rng);
    return x;
}
} // namespace

TEST (ScannerVibratoWDF, WarpedRateFollowsThePrewarpFormula)
{
    struct Case
    {
        float sampleRate;
        double approximately;
    };
    for (const auto& c : { Case { 44100.0f, 44005.0 }, Case { 48000.0f, 47913.0 }, Case { 96000.0f, 95957.0 } })
    {
        SCOPED_TRACE (c.sampleRate);
        const auto expected = 7075.0 / (2.0 * std::tan (7075.0 / (2.0 * (double) c.sampleRate)));
        EXPECT_NEAR (ScannerVibratoWDF::warpedSampleRate (c.sampleRate), expected, expected * 1.0e-6);
        EXPECT_NEAR (expected, c.approximately, 1.0);
    }
}

TEST (ScannerVibratoWDF, ZeroInputGivesZeroOnEveryTapInEveryMode)
{
    ScannerVibratoWDF line;
    line.prepare (48000.0f);
    const std::vector<float> silence (4096, 0.0f);
    Taps taps (4096);
    for (int mode = 0; mode < ScannerVibratoWDF::numModes; ++mode)
    {
        line.process (silence.data(), mode, taps.pointers.data(), 4096);
        for (const auto& tap : taps.storage)
            for (auto v : tap)
                ASSERT_EQ (v, 0.0f) << "mode " << mode;
    }
}

TEST (ScannerVibratoWDF, ChorusTermIsExactlyZeroInTheVibratoModesAndAddedInTheChorusModes)
{
    const auto input = noise (2048);
    Taps taps (1);

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        ScannerVibratoWDF line;
        line.prepare (48000.0f);
        for (int n = 0; n < 2048; ++n)
        {
            line.process (input.data() + n, mode, taps.pointers.data(), 1);
            ASSERT_EQ (line.getSwitchVoltage(), 0.0f);
        }
        EXPECT_EQ (line.getSwitchResistance(), 0.0f);
        // Taps 0 and 1 read Rb(1) and Rb(2) in every set; nothing is added to them.
        EXPECT_EQ (taps.storage[0][0], line.getTapResistorVoltage (1));
        EXPECT_EQ (taps.storage[1][0], line.getTapResistorVoltage (2));

        // The chorus twin reads the same elements and adds the switch voltage, from the next block on.
        line.process (input.data(), mode + 3, taps.pointers.data(), 1);
        EXPECT_EQ (line.getSwitchResistance(), 22000.0f);
        EXPECT_NE (line.getSwitchVoltage(), 0.0f);
        EXPECT_FLOAT_EQ (taps.storage[0][0], line.getTapResistorVoltage (1) + line.getSwitchVoltage());
        EXPECT_FLOAT_EQ (taps.storage[6][0] - taps.storage[0][0], (mode == 0 ? line.getCapacitorVoltage (6) : mode == 1 ? line.getCapacitorVoltage (10) : line.getCapacitorVoltage (15)) - line.getTapResistorVoltage (1));
    }
}

TEST (ScannerVibratoWDF, SettledOnDcTheLineIsItsResistiveDivider)
{
    // On DC the inductors are shorts and the capacitors open: one current
    // runs through Rsw, the six Ra + Rb pairs and Rt. The trapezoidal rule
    // keeps DC exact, so the settled waves give the divider's values.
    const std::array<double, 6> ra { 27.0e3, 56.0e3, 39.0e3, 33.0e3, 18.0e3, 12.0e3 };
    const std::array<double, 6> rb { 68.0e3, 150.0e3, 150.0e3, 180.0e3, 180.0e3, 180.0e3 };
    constexpr double rt = 15.0e3;

    for (const auto mode : { 0, 3 })
    {
        SCOPED_TRACE (mode);
        const auto rsw = mode == 0 ? 0.0 : 22.0e3;
        const auto total = rsw + std::accumulate (ra.begin(), ra.end(), 0.0) + std::accumulate (rb.begin(), rb.end(), 0.0) + rt;
        const auto current = 1.0 / total;

        // The voltage across C(k): what hangs below it.
        auto below = [&] (int k) {
            auto r = rt;
            for (int s = k + 1; s <= 6; ++s)
                r += ra[(size_t) s - 1] + rb[(size_t) s - 1];
            return current * r;
        };

        ScannerVibratoWDF line;
        line.prepare (48000.0f);
        const std::vector<float> dc (48000, 1.0f);
        Taps taps (48000);
        line.process (dc.data(), mode, taps.pointers.data(), 48000);

        constexpr double tol = 1.0e-4;
        EXPECT_NEAR (std::abs (line.getLineCurrent()), current, current * tol);
        // Every element reads in one orientation: the line inverts.
        EXPECT_NEAR (line.getSwitchVoltage(), -current * rsw, tol);
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR (line.getTapResistorVoltage (k), -current * rb[(size_t) k - 1], tol) << "Rb(" << k << ")";
        for (int k = 1; k <= 18; ++k)
            EXPECT_NEAR (line.getCapacitorVoltage (k), -below (k), tol) << "C(" << k << ")";

        // Every tap of set 1, the chorus term added in phase.
        const auto chorus = current * rsw;
        const std::array<double, 9> set1 { current * rb[0], current * rb[1], current * rb[2], current * rb[3], current * rb[4], current * rb[5], below (6), below (7), below (8) };
        for (size_t j = 0; j < set1.size(); ++j)
            EXPECT_NEAR (taps.storage[j].back(), -(set1[j] + chorus), tol) << "tap " << j;
    }
}

TEST (ScannerVibratoWDF, SwitchingTapSetsKeepsTheLineRunning)
{
    // V1 to V2 changes only which elements are read: the line's response to
    // one input is the same as if it had stayed in V1 throughout.
    const auto input = noise (1024);
    ScannerVibratoWDF a, b;
    a.prepare (48000.0f);
    b.prepare (48000.0f);
    Taps ta (512), tb (512);
    a.process (input.data(), 0, ta.pointers.data(), 512);
    b.process (input.data(), 0, tb.pointers.data(), 512);
    a.process (input.data() + 512, 0, ta.pointers.data(), 512);
    b.process (input.data() + 512, 1, tb.pointers.data(), 512);

    EXPECT_EQ (ta.storage[0], tb.storage[0]); // Rb(1) in both sets
    EXPECT_EQ (ta.storage[6], tb.storage[4]); // C(6): tap 6 of V1, tap 4 of V2
    EXPECT_EQ (ta.storage[8], tb.storage[5]); // C(8): tap 8 of V1, tap 5 of V2
}
