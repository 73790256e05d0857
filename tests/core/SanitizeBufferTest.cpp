/*
 * Checks that sanitizeBuffer() returns true and keeps the samples when they lie strictly between
 * -100 and 100, and otherwise returns false with all channels cleared. The parameterised test
 * plants one sample per GuardCase in a block of 0.5 and follows either outcome. Buffers without
 * samples or channels are tested apart and pass.
 */
#include <thrum/core/SanitizeBuffer.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct GuardCase
{
    const char* name;
    float sample;
    bool passes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GuardCase.
void PrintTo (const GuardCase& guardCase, std::ostream* os) { *os << guardCase.name; }

class SanitizeBufferTest : public ::testing::TestWithParam<GuardCase>
{
};
} // namespace

TEST_P (SanitizeBufferTest, SilencesEveryChannelOfABlockWithOneBadSample)
{
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.5f);
    // Neither in the first channel nor at the start of a block, so a scan that stops early would
    // miss it.
    buffer.setSample (1, 40, GetParam().sample);

    EXPECT_EQ (sanitizeBuffer (buffer), GetParam().passes);

    if (GetParam().passes)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 40), GetParam().sample);
    }
    else
    {
        EXPECT_TRUE (buffer.hasBeenCleared());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (buffer.getMagnitude (ch, 0, 64), 0.0f);
    }
}

// The limit itself fails: 99.99 passes, 100 does not. NaN compares false with everything, so a
// test for "above the limit" would let it through. The names become test names and must be unique,
// with letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P (Samples, SanitizeBufferTest,
                          ::testing::Values (GuardCase { "just_below_the_limit", 99.99f, true },
                                             GuardCase { "negative_just_below", -99.99f, true },
                                             GuardCase { "exactly_100", 100.0f, false },
                                             GuardCase { "exactly_minus_100", -100.0f, false },
                                             GuardCase { "nan", std::numeric_limits<float>::quiet_NaN(), false },
                                             GuardCase { "infinity", std::numeric_limits<float>::infinity(), false },
                                             GuardCase { "minus_infinity", -std::numeric_limits<float>::infinity(), false },
                                             GuardCase { "negative_nan", -std::numeric_limits<float>::quiet_NaN(), false },
                                             GuardCase { "largest_finite", std::numeric_limits<float>::max(), false },
                                             GuardCase { "negative_zero", -0.0f, true },
                                             GuardCase { "denormal", -std::numeric_limits<float>::denorm_min(), true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SanitizeBuffer, AcceptsEmptyBuffers)
{
    juce::AudioBuffer<float> noSamples (2, 0);
    EXPECT_TRUE (sanitizeBuffer (noSamples));

    juce::AudioBuffer<float> noChannels (0, 0);
    EXPECT_TRUE (sanitizeBuffer (noChannels));
}
