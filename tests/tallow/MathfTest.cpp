/*
 * Checks the Mathf helpers, above all the pair that writes a double as hexadecimal text and reads
 * it back. The local hex wraps the writer, and forRandomFiniteFloats feeds random values through
 * it, once against the C library's %a and once through parseHexFloat back to the same bits.
 * Malformed text is checked by its result, its stderr report and the untouched end pointer. Small
 * cases cover digits in other bases, interpolation and a circle test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tallow/Utils/src/Mathf.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace Mathf = TallowDISTRHO::Mathf;

namespace
{
std::string hex (double value)
{
    char text[Mathf::maxHexFloatLength];
    const int length = Mathf::formatHexFloat (text, value);
    // The returned length excludes the terminator.
    EXPECT_EQ (length, static_cast<int> (std::strlen (text)));
    return text;
}

/** Calls fn (value, bits) for count random bit patterns that are finite floats. */
template <typename Fn>
void forRandomFiniteFloats (unsigned seed, int count, Fn&& fn)
{
    std::mt19937 random (seed);
    for (int i = 0; i < count; ++i)
    {
        // Random bits spread over the whole range of exponents, tiny and huge alike, which a
        // uniform range of values wouldn't do. Infinities and NaNs are skipped, so fn can run
        // fewer than count times.
        const uint32_t bits = random();
        float value;
        std::memcpy (&value, &bits, sizeof value);
        if (std::isfinite (value))
            fn (value, bits);
    }
}
} // namespace

TEST (HexFloat, WritesTheDocumentedForms)
{
    // 0.75 is 1.5 * 2^-1, hence 0x1.8p-1. NaN and -0 collapse to plain zero, and infinity is
    // written with exponent 1024, one above the largest finite double's.
    const std::pair<double, const char*> cases[] = {
        { 1.0, "0x1p+0" },
        { 0.5, "0x1p-1" },
        { 0.75, "0x1.8p-1" },
        { 0.9999999403953552, "0x1.fffffep-1" },
        { -0.25, "-0x1p-2" },
        { 3.0, "0x1.8p+1" },
        { static_cast<double> (0.1f), "0x1.99999ap-4" },
        { -50.0, "-0x1.9p+5" },
        { 0.0, "0x0p+0" },
        { -0.0, "0x0p+0" },
        { std::numeric_limits<double>::quiet_NaN(), "0x0p+0" },
        { static_cast<double> (std::numeric_limits<float>::denorm_min()), "0x1p-149" },
        { std::numeric_limits<double>::infinity(), "0x1p+1024" },
        { -std::numeric_limits<double>::infinity(), "-0x1p+1024" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (hex (value), text) << value;
}

TEST (HexFloat, AgreesWithTheCLibraryForEveryFloat)
{
    // For normal doubles (every float widens to one) the C library's %a has
    // exactly our form: a leading 1, no trailing zeros, a signed exponent.
    forRandomFiniteFloats (11, 20000, [] (float value, uint32_t) {
        // -0 would differ: %a keeps its sign and this writer drops it.
        if (value == 0.0f)
            return;
        char expected[64];
        std::snprintf (expected, sizeof expected, "%a", static_cast<double> (value));
        // Inside a lambda a failed ASSERT leaves just this call, and the remaining values are
        // still tried.
        ASSERT_EQ (hex (value), expected);
    });
}

TEST (HexFloat, EveryFiniteFloatReadsBackBitForBit)
{
    forRandomFiniteFloats (12, 200000, [] (float value, uint32_t bits) {
        const std::string text = hex (value);
        const char* end = nullptr;
        const auto parsed = static_cast<float> (Mathf::parseHexFloat (text.c_str(), &end));
        uint32_t parsedBits;
        std::memcpy (&parsedBits, &parsed, sizeof parsedBits);
        ASSERT_EQ (parsedBits, value == 0.0f ? 0u : bits) << text; // -0 comes back as 0
        ASSERT_EQ (end, text.c_str() + text.size());
    });

    // These need more than a float: 1/3 fills 13 hexadecimal digits, and the other two are
    // extremes of the double range.
    const double doubles[] = { 1.0 / 3.0, -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min() };
    for (double value : doubles)
        EXPECT_EQ (Mathf::parseHexFloat (hex (value).c_str(), nullptr), value);
}

TEST (HexFloat, ReadsLeadingZeroMantissasAndStopsAfterTheExponent)
{
    const char* text = "0x0.8p+0,rest";
    const char* end = nullptr;
    EXPECT_EQ (Mathf::parseHexFloat (text, &end), 0.5);
    EXPECT_STREQ (end, ",rest");

    EXPECT_EQ (Mathf::parseHexFloat ("-0x1.9p+5", &end), -50.0);
    EXPECT_TRUE (std::isinf (Mathf::parseHexFloat ("0x1p+5000", &end)));
    // Twenty digits overflow a 64-bit integer; the exponent must lead to infinity or, when
    // negative, to zero instead of wrapping.
    EXPECT_TRUE (std::isinf (Mathf::parseHexFloat ("0x1p+99999999999999999999", &end)));
    EXPECT_EQ (Mathf::parseHexFloat ("0x1p-99999999999999999999", &end), 0.0);
}

TEST (HexFloat, MalformedNumbersAreReportedReadAsZeroAndLeaveTheEndPointer)
{
    // The reports follow the order of the checks: prefix, leading digit, then the p. In 0x1.8 the
    // text ends where a further digit or the p is due, and that counts as an invalid digit.
    const std::pair<const char*, const char*> cases[] = {
        { "1.5", "\"(ptr[0] == '0' && ptr[1] == 'x') || (ptr[0] == '-' && ptr[1] == '0' && ptr[2] == 'x')\" in file Utils/src/Mathf, line 340" },
        { "", "line 340" },
        { "-", "line 340" },
        { "0X1p+0", "line 340" },
        { "0x2p+0", "\"*ptr == '0' || *ptr == '1'\" in file Utils/src/Mathf, line 356" },
        { "0x", "line 356" },
        { "0x1", "\"*ptr == 'p'\" in file Utils/src/Mathf, line 401" },
        { "0x1,0x1p+0", "line 401" },
        { "0x1.8Ap+0", "Error while parsing hexfloat: invalid digit" },
        { "0x1.8", "Error while parsing hexfloat: invalid digit" },
    };

    for (const auto& [text, report] : cases)
    {
        const char* sentinel = "unchanged";
        const char* end = sentinel;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ (Mathf::parseHexFloat (text, &end), 0.0) << text;
        EXPECT_THAT (::testing::internal::GetCapturedStderr(), ::testing::HasSubstr (report)) << text;
        // Compares addresses: a parse that moved end would point it into text.
        EXPECT_EQ (end, sentinel) << text;
    }

    ::testing::internal::CaptureStderr();
    EXPECT_EQ (Mathf::parseHexFloat (nullptr, nullptr), 0.0);
    EXPECT_THAT (::testing::internal::GetCapturedStderr(),
                 ::testing::HasSubstr ("assertion failure: \"ptr != NULL\" in file Utils/src/Mathf, line 339"));
}

TEST (Mathf, WriteDigitsInOtherBases)
{
    char text[128] = {};
    // The count includes the point. The buffer is zeroed before each call, so no characters of an
    // earlier result are left behind.
    EXPECT_EQ (Mathf::writeDigits (text, 10.5, 2), 6);
    EXPECT_STREQ (text, "1010.1");

    std::memset (text, 0, sizeof text);
    EXPECT_EQ (Mathf::writeDigits (text, 35.0, 36), 1);
    EXPECT_STREQ (text, "z");

    // A fraction that never ends in base 3 is cut, not looped over for ever.
    std::memset (text, 0, sizeof text);
    EXPECT_EQ (Mathf::writeDigits (text, 0.5, 3), 66);
}

TEST (Mathf, LerpClampsItsPosition)
{
    EXPECT_EQ (Mathf::lerp (2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ (Mathf::lerp (2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ (Mathf::lerp (2.0f, 4.0f, 3.0f), 4.0f);
}

TEST (Mathf, PointInCircleIncludesTheRim)
{
    // Centre (10, 10), radius 5: (13, 14) and (6, 7) both give 9 + 16 = 25, the squared radius,
    // while (14, 14) gives 32.
    const struct
    {
        int x, y;
        bool inside;
    } cases[] = {
        { 10, 10, true }, { 15, 10, true }, { 16, 10, false }, { 13, 14, true }, // 3-4-5 lies on the rim
        { 14, 14, false }, { 6, 7, true }, { 10, 4, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Mathf::pointInCircle (10, 10, 5.0f, c.x, c.y), c.inside) << c.x << "," << c.y;

    EXPECT_EQ (Mathf::divide (3.0f, 4.0f), 0.75f);
}
