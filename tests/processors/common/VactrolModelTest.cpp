#include <thrum/processors/common/VactrolModel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using ferrox::opto::fastExp;
using ferrox::opto::VactrolModel;

namespace
{
/** The exponential written out step by step: the reference the cell's approximation must match bit for bit. */
float referenceFastExp (float u)
{
    auto v = u * 1.442695f;
    v = std::fmax (v, -126.0f);
    v = std::fmin (v, 127.0f);

    auto n = (int32_t) v;
    if (v < 0.0f)
        n -= 1;
    const auto f = v - (float) n;
    const auto p = 1.0f + 0.6954244f * f + (0.22630759f + 0.07826803f * f) * f * f;

    const auto bits = ((uint32_t) n << 23) + 0x3f800000u;
    float powerOfTwo;
    std::memcpy (&powerOfTwo, &bits, sizeof (powerOfTwo));
    return p * powerOfTwo;
}

uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

VactrolModel makeCell (float sampleRate, float attack, float release, float skew)
{
    VactrolModel cell;
    cell.prepare (sampleRate);
    cell.attackTime = attack;
    cell.releaseTime = release;
    cell.levelSkew = skew;
    return cell;
}
} // namespace

TEST (FastExp, MatchesTheWrittenFormulaBitForBit)
{
    for (const auto u : { -87.0f, -40.3f, -10.5f, -2.0794415f, -1.0f, -0.3f, -1.0e-6f, 0.0f, 1.0e-6f, 0.25f,
                          0.6931472f, 1.0f, 3.3f, 5.5f, 20.0f, 40.0f, 87.0f })
        EXPECT_EQ (bitsOf (fastExp (u)), bitsOf (referenceFastExp (u))) << "u = " << u;

    EXPECT_EQ (fastExp (0.0f), 1.0f);
    EXPECT_NEAR (fastExp (1.0f), std::exp (1.0f), 2.0e-4f * std::exp (1.0f));
    EXPECT_NEAR (fastExp (-3.0f), std::exp (-3.0f), 2.0e-4f * std::exp (-3.0f));
}

TEST (FastExp, ClampsAtBothEndsOfTheExponent)
{
    // -126 / log2 e and below: the exponent field is 0 and the result exactly 0.
    for (const auto u : { -126.0f / 1.442695f, -87.34f, -100.0f, -1.0e6f, -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (fastExp (u), 0.0f) << "u = " << u;

    // Above, the power of two stops at 2^127: finite for every argument.
    const auto top = fastExp (127.0f / 1.442695f);
    for (const auto u : { 88.1f, 89.0f, 1000.0f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_TRUE (std::isfinite (fastExp (u))) << "u = " << u;
        EXPECT_EQ (fastExp (u), top) << "u = " << u;
    }
}

TEST (FastExp, ContinuousAcrossWholeExponents)
{
    for (int k = -30; k <= 30; ++k)
    {
        const auto v = (float) k;
        const auto below = fastExp (std::nextafter (v, -1000.0f) / 1.442695f);
        const auto above = fastExp (std::nextafter (v, 1000.0f) / 1.442695f);
        EXPECT_NEAR (below / above, 1.0f, 1.0e-5f) << "v = " << k;
    }
}

TEST (VactrolModel, ConstructedWithTheCellDefaults)
{
    const VactrolModel cell;
    EXPECT_EQ (cell.samplePeriod, 0.0f);
    EXPECT_EQ (cell.state, 0.0f);
    EXPECT_EQ (cell.attackTime, 0.01f);
    EXPECT_EQ (cell.releaseTime, 0.1f);
    EXPECT_EQ (cell.levelSkew, 1.0f);
}

TEST (VactrolModel, WithoutLevelSkewItIsTheExactOnePole)
{
    const auto cell = makeCell (48000.0f, 0.002f, 0.05f, 0.0f);
    struct Case
    {
        float x, state, timeConstant;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 0.002f },   // rising: attack
        { -0.7f, 0.2f, 0.002f },  // magnitude rising: attack
        { 0.1f, 0.8f, 0.05f },    // falling: release
        { 0.0f, 0.5f, 0.05f },
        { 0.0f, 0.0f, 0.05f },    // silence on a dark cell stays dark
    };

    for (const auto& c : cases)
    {
        auto state = c.state;
        const auto a = std::abs (c.x);
        const auto expected = a + (c.state - a) * fastExp (-cell.samplePeriod / c.timeConstant);
        const auto y = VactrolModel::process (cell, c.x, state);
        EXPECT_NEAR (y, expected, 1.0e-6f) << c.x << " from " << c.state;
        EXPECT_EQ (state, y);
    }
}

TEST (VactrolModel, MagnitudeDrivesTheCell)
{
    const auto cell = makeCell (44100.0f, 0.01f, 0.1f, 1.5f);
    for (const auto magnitude : { 0.05f, 0.5f, 2.0f })
    {
        auto positive = 0.3f;
        auto negative = 0.3f;
        for (int n = 0; n < 100; ++n)
            EXPECT_EQ (VactrolModel::process (cell, magnitude, positive), VactrolModel::process (cell, -magnitude, negative));
    }

    // An input equal to the level holds it.
    auto state = 0.4f;
    EXPECT_EQ (VactrolModel::process (cell, 0.4f, state), 0.4f);
}

TEST (VactrolModel, LevelSkewSlowsABrighterCell)
{
    // The share of the way to the input covered in one sample, from a low and a high level.
    const auto share = [] (float skew, float from) {
        const auto cell = makeCell (48000.0f, 0.005f, 0.05f, skew);
        auto state = from;
        const auto y = VactrolModel::process (cell, 1.0f, state);
        return (y - from) / (1.0f - from);
    };

    EXPECT_LT (share (1.0f, 0.6f), share (1.0f, 0.1f));
    EXPECT_GT (share (-1.0f, 0.6f), share (-1.0f, 0.1f));
    EXPECT_NEAR (share (0.0f, 0.6f), share (0.0f, 0.1f), 1.0e-5f);

    // Rising from a level, the time constant is the attack time scaled by e^(skew * level).
    const auto slowed = share (2.0f, 0.5f);
    EXPECT_NEAR (slowed, 1.0f - std::exp (-1.0f / (48000.0f * 0.005f * std::exp (2.0f * 0.5f))), 2.0e-4f);
}

TEST (VactrolModel, StepResponseFollowsTheTimeConstants)
{
    // Without skew, after one time constant the level has covered 1 - 1/e of the step.
    const auto sampleRate = 48000.0f;
    auto cell = makeCell (sampleRate, 0.001f, 0.1f, 0.0f);

    std::vector<float> levels (48, 1.0f);
    cell.processBlock (levels.data(), (int) levels.size());
    EXPECT_NEAR (levels.back(), 1.0f - std::exp (-1.0f), 1.0e-3f);

    std::vector<float> silence (4800, 0.0f);
    const auto start = cell.state;
    cell.processBlock (silence.data(), (int) silence.size());
    EXPECT_NEAR (silence.back(), start * std::exp (-1.0f), 1.0e-3f);
}

TEST (VactrolModel, SpeedLawsAtTheEndsOfTheirRanges)
{
    VactrolModel cell;

    cell.setCompressorSpeed (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (cell.attackTime, 0.001f);
    EXPECT_FLOAT_EQ (cell.releaseTime, 0.1f);
    EXPECT_FLOAT_EQ (cell.levelSkew, 1.5f);
    cell.setCompressorSpeed (0.0f, -1.0f);
    EXPECT_FLOAT_EQ (cell.attackTime, 0.49999997f);
    EXPECT_FLOAT_EQ (cell.releaseTime, 5.0f);
    EXPECT_FLOAT_EQ (cell.levelSkew, -1.5f);

    cell.setDetectorTimes (2.0f, 500.0f, -0.5f);
    EXPECT_FLOAT_EQ (cell.attackTime, 0.002f);
    EXPECT_FLOAT_EQ (cell.releaseTime, 0.5f);
    EXPECT_FLOAT_EQ (cell.levelSkew, -1.0f);

    cell.levelSkew = 0.25f;
    cell.setDriveSpeed (1.0f);
    EXPECT_FLOAT_EQ (cell.attackTime, 0.005f);
    EXPECT_FLOAT_EQ (cell.releaseTime, 0.1f);
    cell.setDriveSpeed (0.0f);
    EXPECT_FLOAT_EQ (cell.attackTime, 1.0f);
    EXPECT_FLOAT_EQ (cell.releaseTime, 10.0f);
    EXPECT_EQ (cell.levelSkew, 0.25f); // the drives set their skew themselves

    cell.setPhaserTimes();
    EXPECT_EQ (cell.attackTime, 0.0025f);
    EXPECT_EQ (cell.releaseTime, 0.01f);
    EXPECT_EQ (cell.levelSkew, 1.0f);
}

TEST (VactrolModel, StaysFiniteForExtremeInputsAndSkews)
{
    // A bright cell with a negative skew has a time constant that underflows
    // to 0, and one with a positive skew and a slow release one that
    // overflows: neither may turn the Newton step into 0 * inf.
    for (const auto sampleRate : { 44100.0f, 96000.0f })
        for (const auto skew : { -3.0f, -1.5f, 1.5f, 3.0f, 100.0f })
            for (const auto attack : { 0.001f, 0.5f })
            {
                auto cell = makeCell (sampleRate, attack, 5.0f, skew);
                for (const auto x : { 1.0e3f, 0.0f, 1.0e6f, 1.0e-30f, 50.0f, 64.0f, 0.0f })
                {
                    auto state = cell.state;
                    for (int n = 0; n < 200; ++n)
                        ASSERT_TRUE (std::isfinite (VactrolModel::process (cell, x, state)))
                            << "rate " << sampleRate << ", skew " << skew << ", attack " << attack << ", input " << x;
                    cell.state = state;
                }
            }
}
