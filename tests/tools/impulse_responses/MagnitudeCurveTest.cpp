/*
 * Checks the designed magnitude curves in three steps: single filter sections against levels known
 * from analog theory, then the seeded ripple laid over them, then the floor under deep stop bands.
 * The later tests lean on the first, because sectionsDecibels serves as the reference from which
 * the ripple's deviation is measured. Curves are linear gains on the bins from 0 Hz to half the
 * sample rate, so the tests convert them to decibels before comparing.
 */
#include <gtest/gtest.h>

#include "MagnitudeCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ferrox::irdesign;

TEST (MagnitudeCurve, SectionsHaveTheirAnalogLevelsAtKnownFrequencies)
{
    struct Case
    {
        const char* what;
        Section section;
        double hz;
        double db;
    };
    // The levels follow from the analog formulas. A first-order section has a gain of 1 / sqrt (2)
    // at its corner, -3.0103 dB; a decade down the high-pass gives 0.1 / sqrt (1.01), -20.0432 dB.
    // A second-order section's gain at its corner equals its second argument: 2.0 gives +6.0206
    // dB, 0.5 gives -6.0206 dB.
    const Case cases[] = {
        { "first-order high-pass at its corner", highPass1 (100.0), 100.0, -3.0103 },
        { "first-order low-pass at its corner", lowPass1 (100.0), 100.0, -3.0103 },
        { "first-order high-pass a decade down", highPass1 (100.0), 10.0, -20.0432 },
        { "second-order high-pass at its corner: its resonance", highPass2 (80.0, 2.0), 80.0, 6.0206 },
        { "second-order low-pass at its corner", lowPass2 (5000.0, 0.5), 5000.0, -6.0206 },
        { "second-order high-pass a decade down: 40 dB", highPass2 (80.0, 0.7071), 8.0, -40.0000 },
        { "second-order low-pass two decades up: 80 dB", lowPass2 (100.0, 0.7071), 10000.0, -80.0000 },
        { "bell at its centre", bell (1000.0, 2.0, 6.0), 1000.0, 6.0 },
        { "dip at its centre", bell (1000.0, 0.5, -9.0), 1000.0, -9.0 },
        { "bell far from its centre", bell (1000.0, 2.0, 6.0), 20.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (sectionsDecibels ({ c.section }, c.hz), c.db, 0.01) << c.what;

    // Sections add in decibels.
    EXPECT_NEAR (sectionsDecibels ({ bell (1000.0, 2.0, 6.0), lowPass1 (1000.0) }, 1000.0), 6.0 - 3.0103, 0.01);
}

TEST (MagnitudeCurve, RippleIsSeededBoundedAndOnlyAboveItsStart)
{
    const std::vector<Section> sections { highPass2 (100.0, 0.7071), bell (2000.0, 1.0, 4.0), lowPass2 (6000.0, 0.7071) };
    constexpr double rate = 48000.0;
    constexpr int fftSize = 8192;
    const Ripple ripple { 1234u, 3.0, 500.0, 2000.0, 8.0 };

    const auto curve = designMagnitude (sections, ripple, rate, fftSize);
    ASSERT_EQ (curve.size(), (size_t) fftSize / 2 + 1);
    EXPECT_EQ (curve[0], curve[1]) << "0 Hz takes the first bin's level";

    double largest = 0.0;
    // Starts at bin 1: bin 0 holds a copy of bin 1's level, while the high-pass section itself has
    // no finite level in decibels at 0 Hz.
    for (size_t k = 1; k < curve.size(); ++k)
    {
        // Bins lie 48000 / 8192, about 5.86 Hz, apart.
        const auto hz = (double) k * rate / fftSize;
        const auto deviation = 20.0 * std::log10 (curve[k]) - sectionsDecibels (sections, hz);
        if (hz <= ripple.fromHz)
        {
            ASSERT_NEAR (deviation, 0.0, 1.0e-9) << hz;
        }
        ASSERT_LE (std::abs (deviation), ripple.depthDb + 1.0e-9) << hz;
        if (hz > ripple.fullHz)
            largest = std::max (largest, std::abs (deviation));
    }
    // Without this lower limit a ripple of zero everywhere would pass the checks above. With a
    // depth of 3 dB, some bin above 2000 Hz must deviate by more than 1.5 dB.
    EXPECT_GT (largest, 0.5 * ripple.depthDb) << "the ripple reaches its depth";

    EXPECT_EQ (designMagnitude (sections, ripple, rate, fftSize), curve);
    auto otherSeed = ripple;
    otherSeed.seed = 1235u;
    EXPECT_NE (designMagnitude (sections, otherSeed, rate, fftSize), curve);
}

TEST (MagnitudeCurve, DeepStopBandsStopAtTheFloor)
{
    const auto curve = designMagnitude ({ highPass2 (1000.0, 0.7071), highPass2 (1000.0, 0.7071), lowPass2 (2000.0, 0.7071) },
                                        { 1u, 0.0, 1000.0, 2000.0, 8.0 },
                                        48000.0,
                                        4096);
    // The small factor leaves room for rounding in the conversion of -120 dB to a gain.
    for (const auto v : curve)
        ASSERT_GE (v, 0.99999 * std::pow (10.0, -120.0 / 20.0));
    // Bin 1 lies at 11.7 Hz, where the two high-pass sections together would reach about -154 dB,
    // so the value seen here is the floor.
    EXPECT_NEAR (20.0 * std::log10 (curve[1]), -120.0, 1.0e-6);
}
