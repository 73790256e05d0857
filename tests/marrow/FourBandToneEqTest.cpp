/*
 * Checks the tone stage against the maths it follows rather than against stored audio.
 * expectedGain works out the magnitude of the four-band structure at one frequency, measuredGain
 * gets the same figure from a sine sent through the stage and a sine fit, and the two must agree.
 * Further tests pin the split coefficients, the gain law, the flat and DC cases and the filter
 * states after a long silence. The sample rate comes in with process(), so coefficients are read
 * after a first call.
 */
#include <marrow/FourBandToneEq.h>

#include "dsp/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using ferrox::test::fitSine;
using ferrox::test::makeSine;

/** The stage's response at a frequency, from its structure: four bands of cascaded one-pole low-passes. */
double expectedGain (double frequencyHz, double sampleRate, double bassDb, double midDb, double trebleDb)
{
    const auto pi = 3.14159250; // the value the stage designs its splits with
    const auto z1 = std::polar (1.0, -2.0 * M_PI * frequencyHz / sampleRate);
    const auto onePole = [&] (double splitHz)
    {
        const auto a = std::exp (-2.0 * pi * splitHz / sampleRate);
        return (1.0 - a) / (1.0 - a * z1);
    };
    const auto gain = [] (double db) { return std::pow (2.0, db / 6.0); };

    // With all gains at 1 the four terms add up to mid + (1 - mid) = 1, so a flat setting leaves
    // the signal as it is. At 0 Hz each low-pass is 1 and just the bass term remains.
    const auto low = onePole (180.0), mid = onePole (1000.0), high = onePole (4000.0);
    const auto h = gain (bassDb) * low * mid + gain (midDb) * (1.0 - low) * mid + gain (trebleDb) * high * (1.0 - mid)
                   + (1.0 - high) * (1.0 - mid);
    return std::abs (h);
}

double measuredGain (FourBandToneEq& eq, double frequencyHz, int sampleRate)
{
    // Two seconds of signal: the first lets the filters settle and is left out, the second is
    // fitted.
    const auto n = 2 * sampleRate;
    auto x = makeSine (n, frequencyHz / sampleRate, 0.25);
    eq.process (x.data(), x.data(), n, sampleRate);
    const auto settled = n / 2;
    return fitSine (x.data() + settled, n - settled, frequencyHz / sampleRate).amplitude / 0.25;
}
} // namespace

TEST (FourBandToneEq, CoefficientsFollowTheSampleRate)
{
    struct Case
    {
        int rate;
        float high, mid, low;
    };
    for (const auto& c : { Case { 44100, 0.56558f, 0.86721f, 0.97468f }, Case { 48000, 0.59238f, 0.87731f, 0.97671f } })
    {
        FourBandToneEq eq;
        // One sample is enough to make the stage work out its coefficients. At 44100 Hz the 180 Hz
        // split gives exp(-2 pi * 180 / 44100) = 0.97468.
        float sample = 0.0f;
        eq.process (&sample, &sample, 1, c.rate);
        EXPECT_EQ (eq.getSampleRate(), c.rate);
        EXPECT_NEAR (eq.getHighCoefficient(), c.high, 5.0e-6f) << c.rate;
        EXPECT_NEAR (eq.getMidCoefficient(), c.mid, 5.0e-6f) << c.rate;
        EXPECT_NEAR (eq.getLowCoefficient(), c.low, 5.0e-6f) << c.rate;
    }
}

TEST (FourBandToneEq, KeepsItsCoefficientsWhileTheRateStays)
{
    FourBandToneEq eq;
    std::vector<float> block (64, 0.5f);
    eq.process (block.data(), block.data(), 64, 48000);
    const auto high = eq.getHighCoefficient();
    eq.setParameters (3.0f, -2.0f, 1.0f, 0.0f);
    eq.process (block.data(), block.data(), 64, 48000);
    EXPECT_EQ (eq.getHighCoefficient(), high);
    EXPECT_EQ (eq.getSampleRate(), 48000);
}

TEST (FourBandToneEq, GainLawIsTwoToTheDbOverSix)
{
    FourBandToneEq eq;
    // 2^(8/6) = 2.5198 and 2^(-8/6) = 0.39685.
    eq.setParameters (8.0f, -8.0f, 0.0f, 0.0f);
    EXPECT_NEAR (eq.getBassGain(), 2.5198f, 1.0e-4f);
    EXPECT_NEAR (eq.getMidGain(), 0.39685f, 1.0e-5f);
    EXPECT_FLOAT_EQ (eq.getTrebleGain(), 1.0f);
    EXPECT_FLOAT_EQ (eq.getPresenceGain(), 1.0f);
}

TEST (FourBandToneEq, FlatSettingPassesTheInput)
{
    FourBandToneEq eq;
    std::vector<float> x (4096);
    std::mt19937 random (7);
    for (auto& v : x)
        v = (float) ((double) random() / 4294967296.0 - 0.5);
    auto y = x;
    eq.process (y.data(), y.data(), (int) y.size(), 44100);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i], 1.0e-6f) << i;
}

TEST (FourBandToneEq, DcGoesThroughTheBassBandOnly)
{
    FourBandToneEq eq;
    eq.setParameters (8.0f, -8.0f, 5.0f, 0.0f);
    // One second lets the slowest split, 180 Hz, settle. The result is then 0.1 * 2.5198 = 0.252,
    // whatever mid and treble are set to.
    std::vector<float> x (44100, 0.1f);
    eq.process (x.data(), x.data(), (int) x.size(), 44100);
    EXPECT_NEAR (x.back(), 0.1f * 2.5198f, 1.0e-4f);
}

TEST (FourBandToneEq, ResponseMatchesTheBandStructure)
{
    struct Case
    {
        float bass, mid, treble;
    };
    // The splits lie at 180, 1000 and 4000 Hz, so the four frequencies fall one into each band.
    for (const auto rate : { 44100, 48000 })
        for (const auto& c : { Case { 8.0f, 0.0f, 0.0f }, Case { -8.0f, 8.0f, -8.0f }, Case { 0.0f, -6.0f, 8.0f } })
            for (const auto frequency : { 60.0, 400.0, 2000.0, 8000.0 })
            {
                FourBandToneEq eq;
                eq.setParameters (c.bass, c.mid, c.treble, 0.0f);
                EXPECT_NEAR (measuredGain (eq, frequency, rate), expectedGain (frequency, rate, c.bass, c.mid, c.treble), 2.0e-3)
                    << rate << " Hz, " << frequency << " Hz, bass " << c.bass << " mid " << c.mid << " treble " << c.treble;
            }
}

TEST (FourBandToneEq, SilenceSettlesAboveTheDenormalRange)
{
    FourBandToneEq eq;
    // By plain decay the slowest state would shrink by 0.97468 per sample and end far below the
    // smallest normal float, about 1.2e-38. FP_NORMAL rules out zero as well, so the stage has to
    // hold its states at a tiny non-zero value.
    std::vector<float> x (44100, 0.0f);
    x[0] = 1.0f;
    eq.process (x.data(), x.data(), (int) x.size(), 44100);
    for (const auto state : { eq.getMidLowpassState(), eq.getLowLowpassState(), eq.getHighLowpassState() })
    {
        EXPECT_EQ (std::fpclassify (state), FP_NORMAL) << state;
        EXPECT_LT (std::abs (state), 1.0e-26f);
    }
}
