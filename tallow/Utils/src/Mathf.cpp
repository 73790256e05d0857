/*
 * Converts doubles to and from hexadecimal float text, and adds a few small float helpers.
 * formatHexFloat scales a value to a mantissa from 1 up to 2 and lets writeDigits spell it in base
 * 16; parseHexFloat accepts that form and rebuilds the number. The digits and the point are
 * written by hand, so the text does not depend on the locale.
 */
#include <tallow/Utils/src/Mathf.hpp>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

START_NAMESPACE_DISTRHO

namespace Mathf
{
namespace
{
constexpr const char* sourceName = "Utils/src/Mathf";
constexpr const char* digitChars = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int maxFractionDigits = 64;

// Any exponent beyond this already gives infinity or zero, so clamping keeps
// ldexp's int argument in range without changing a single result.
constexpr long exponentLimit = 100000;

int hexDigitValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

// Writes no terminator and returns the character count, at most 129. The negated comparison also
// turns away NaN, and a refused value or base returns 0 with dest untouched.
int writeDigits (char* dest, double value, int base) noexcept
{
    if (base < 2 || base > 36 || ! (value >= 0.0))
        return 0;

    const double integerPart = std::floor (value);
    double fraction = value - integerPart;
    // The literal rounds to 2^64 as a double, so whatever compares below it fits the cast.
    auto whole = integerPart < 18446744073709551615.0 ? static_cast<uint64_t> (integerPart) : UINT64_MAX;

    // Base 2 needs the full 64 digits for the largest integer. The do loop gives zero its one
    // digit.
    char reversed[64];
    int count = 0;
    do
    {
        reversed[count++] = digitChars[whole % static_cast<uint64_t> (base)];
        whole /= static_cast<uint64_t> (base);
    } while (whole != 0);

    int written = 0;
    while (count > 0)
        dest[written++] = reversed[--count];

    if (fraction != 0.0)
    {
        dest[written++] = '.';
        for (int i = 0; i < maxFractionDigits && fraction != 0.0; ++i)
        {
            // Each multiplication moves the next digit in front of the point: 0.25 in base 16
            // becomes 4.0, giving digit 4 and ending the loop.
            fraction *= base;
            const int digit = static_cast<int> (fraction);
            fraction -= digit;
            dest[written++] = digitChars[digit];
        }
    }

    return written;
}

int formatHexFloat (char* dest, double value) noexcept
{
    // NaN is written as zero, and negative zero loses its sign.
    if (value == 0.0 || std::isnan (value))
        return std::snprintf (dest, maxHexFloatLength, "0x0p+0");

    // An exponent of 1024 is one past the largest finite double, so parsing this text gives
    // infinity again.
    if (std::isinf (value))
        return std::snprintf (dest, maxHexFloatLength, value < 0.0 ? "-0x1p+1024" : "0x1p+1024");

    // Doubling and halving are exact here, so no bits are lost. 10.0 halves three times to 1.25
    // and is written as 0x1.4p+3.
    double mantissa = std::fabs (value);
    int exponent = 0;
    while (mantissa < 1.0)
    {
        mantissa *= 2.0;
        --exponent;
    }
    while (mantissa >= 2.0)
    {
        mantissa *= 0.5;
        ++exponent;
    }

    int written = std::snprintf (dest, maxHexFloatLength, value < 0.0 ? "-0x" : "0x");
    written += writeDigits (dest + written, mantissa, 16);

    // %d prints its own minus sign, so only the plus has to be added. This snprintf also supplies
    // the terminator that writeDigits leaves out.
    if (exponent >= 0)
        written += std::snprintf (dest + written, (size_t) (maxHexFloatLength - written), "p%c%d", '+', exponent);
    else
        written += std::snprintf (dest + written, (size_t) (maxHexFloatLength - written), "p%d", exponent);

    return written;
}

// Takes lowercase digits and a required 'p'. Every failure returns 0.0 without setting *end, so a
// caller that needs to notice one must preset it.
double parseHexFloat (const char* ptr, const char** end) noexcept
{
    if (ptr == nullptr)
    {
        d_safe_assert ("ptr != NULL", sourceName, 339);
        return 0.0;
    }

    double sign = 1.0;
    if (ptr[0] == '0' && ptr[1] == 'x')
    {
        ptr += 2;
    }
    else if (ptr[0] == '-' && ptr[1] == '0' && ptr[2] == 'x')
    {
        sign = -1.0;
        ptr += 3;
    }
    else
    {
        d_safe_assert ("(ptr[0] == '0' && ptr[1] == 'x') || (ptr[0] == '-' && ptr[1] == '0' && ptr[2] == 'x')",
                       sourceName, 340);
        return 0.0;
    }

    if (*ptr != '0' && *ptr != '1')
    {
        d_safe_assert ("*ptr == '0' || *ptr == '1'", sourceName, 356);
        return 0.0;
    }

    double mantissa = *ptr == '1' ? 1.0 : 0.0;
    ++ptr;

    if (*ptr == '.')
    {
        ++ptr;
        // Each digit is a multiple of a power of two, so the sum stays exact
        // for every mantissa that fits a double.
        for (int k = 1; *ptr != 'p'; ++k, ++ptr)
        {
            // The terminator is not a hex digit either, so text that lacks a 'p' stops here
            // instead of being read past its end.
            const int digit = hexDigitValue (*ptr);
            if (digit < 0)
            {
                std::fprintf (stderr, "Error while parsing hexfloat: invalid digit");
                return 0.0;
            }
            mantissa += std::ldexp (static_cast<double> (digit), -4 * k);
        }
    }
    else if (*ptr != 'p')
    {
        d_safe_assert ("*ptr == 'p'", sourceName, 401);
        return 0.0;
    }

    ++ptr; // the 'p'
    char* exponentEnd = nullptr;
    // strtol sets errno when the exponent overflows; restoring it hides that from the caller, as
    // the clamp below deals with such values.
    const int savedErrno = errno;
    long exponent = std::strtol (ptr, &exponentEnd, 10);
    errno = savedErrno;
    if (end != nullptr)
        *end = exponentEnd;

    exponent = exponent < -exponentLimit ? -exponentLimit : (exponent > exponentLimit ? exponentLimit : exponent);
    return sign * std::ldexp (mantissa, static_cast<int> (exponent));
}

float lerp (float a, float b, float t) noexcept
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // This form returns exactly b for finite ends at t = 1, which a + t * (b - a) can miss through
    // rounding.
    return (1.0f - t) * a + t * b;
}

bool pointInCircle (int centreX, int centreY, float radius, int pointX, int pointY) noexcept
{
    const float dx = std::fabs (static_cast<float> (pointX - centreX));
    const float dy = std::fabs (static_cast<float> (pointY - centreY));

    // Outside the bounding square. This also rejects a negative radius, whose square would pass
    // the last test.
    if (dx > radius || dy > radius)
        return false;
    // Inside the diamond within the circle, so no squares are needed. With radius 5, offsets 3 and
    // 4 sum to 7 and go on to 25 >= 25: the edge counts as inside.
    if (dx + dy <= radius)
        return true;
    return radius * radius >= dx * dx + dy * dy;
}

float divide (const float& a, const float& b) noexcept
{
    return a / b;
}
} // namespace Mathf

END_NAMESPACE_DISTRHO
