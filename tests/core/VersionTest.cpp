/*
 * Checks the two ways text becomes a Version, then ordering and the way back to text.
 * Version::fromString is strict about the number of parts and throws on a part without a number,
 * while the juce::String constructor accepts any of the texts tried here.
 */
#include <gtest/gtest.h>
#include <thrum/core/Version.h>

using ferrox::Version;

namespace
{
struct Case
{
    const char* text;
    Version expected;
};
} // namespace

TEST (Version, StrictConversionOfConstants)
{
    // Two or four parts give the default Version. Letters around a number are dropped but a minus
    // sign is kept, so "ver1.-2.3x" gives 1, -2, 3.
    const Case cases[] = {
        { "1.3.0", { 1, 3, 0 } },
        { "1.3", {} },
        { "1.3.0.1", {} },
        { "", {} },
        { "ver1.-2.3x", { 1, -2, 3 } },
        { "10.20.30", { 10, 20, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Version::fromString (c.text), c.expected) << c.text;

    EXPECT_THROW (Version::fromString ("1..3"), std::invalid_argument);
    EXPECT_THROW (Version::fromString ("a.b.c"), std::invalid_argument);
}

TEST (Version, LenientConversionOfStoredText)
{
    // Missing or empty parts become 0 and a fourth part is ignored.
    const Case cases[] = {
        { "1.3.0", { 1, 3, 0 } },
        { "ver1.2", { 1, 2, 0 } },
        { "1.2.3.4", { 1, 2, 3 } },
        { "1..3", { 1, 0, 3 } },
        { "1.3.0-beta2", { 1, 3, 2 } },
        { "", {} },
        { "no digits", {} },
        { ".", {} },
        // Stored data is outside input: digits beyond 32 bits saturate instead of throwing.
        { "99999999999.1.2", { 2147483647, 1, 2 } },
        { "1.2147483648.0", { 1, 2147483647, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Version (juce::String (c.text)), c.expected) << c.text;
}

TEST (Version, OrderingIsLexicographic)
{
    // Parts compare as numbers: 2 is below 10, although as text "1.2.1" would sort after "1.10.0".
    EXPECT_LT (Version::fromString ("1.2.1"), Version::fromString ("1.10.0"));
    EXPECT_EQ (Version::fromString ("1.3.0"), Version::fromString ("1.3.0"));
    EXPECT_GT (Version::fromString ("2.0.0"), Version::fromString ("1.99.99"));
    EXPECT_LE (Version (1, 3, 0), Version (1, 3, 0));
    EXPECT_GE (Version (1, 3, 1), Version (1, 3, 0));
    EXPECT_NE (Version (1, 3, 1), Version (1, 3, 0));
}

TEST (Version, TextFormRoundTrips)
{
    EXPECT_EQ (Version (1, 3, 0).toString(), "1.3.0");
    EXPECT_EQ (Version (Version (12, 0, 7).toString()), Version (12, 0, 7));
}
