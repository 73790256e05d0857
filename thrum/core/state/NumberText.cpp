#include "NumberText.h"

#include <cstdint>
#include <limits>

namespace ferrox
{
namespace
{
/** Replaces an overflowing exponent: large enough to mean infinity or zero, small enough to stay an int. */
constexpr const char* boundedExponentDigits = "999999999";

/** JUCE keeps this many significant digits; further integer digits raise the exponent. */
constexpr int maxSignificantDigits = 18;
} // namespace

juce::String withBoundedExponent (const juce::String& text)
{
    // Walks the text as JUCE's reader does, counting characters for the cut.
    auto p = text.getCharPointer();
    int index = 0;
    const auto advance = [&p, &index] { ++p; ++index; };

    while (p.isWhitespace())
        advance();
    if (*p == '-' || *p == '+')
        advance();

    int numSigFigs = 0;
    std::int64_t extraExponent = 0;
    bool decimalPointFound = false, leadingZeros = false;
    for (;;)
    {
        if (p.isDigit())
        {
            const auto digit = (int) *p - '0';
            advance();
            if (decimalPointFound)
            {
                if (numSigFigs >= maxSignificantDigits)
                    continue;
            }
            else
            {
                if (numSigFigs >= maxSignificantDigits)
                {
                    ++extraExponent;
                    continue;
                }
                if (numSigFigs == 0 && digit == 0)
                {
                    leadingZeros = true;
                    continue;
                }
            }
            ++numSigFigs;
        }
        else if (! decimalPointFound && *p == '.')
        {
            advance();
            decimalPointFound = true;
        }
        else
        {
            break;
        }
    }

    // No number (JUCE reads 0 and looks no further), or no exponent.
    if ((! leadingZeros && numSigFigs == 0) || (*p != 'e' && *p != 'E'))
        return text;

    advance();
    auto positive = true;
    if (*p == '-' || *p == '+')
    {
        positive = *p == '+';
        advance();
    }

    constexpr auto intMax = (std::int64_t) std::numeric_limits<int>::max();
    const auto digitsStart = index;
    std::int64_t exponent = 0;
    auto overflows = false;
    while (p.isDigit())
    {
        const auto digit = (std::int64_t) *p - '0';
        advance();
        if (digit != 0 || exponent != 0)
        {
            exponent = exponent * 10 + digit;
            if (exponent > intMax)
            {
                overflows = true;
                exponent = intMax;
            }
        }
    }

    // JUCE then adds the extra digits' exponent to a positive exponent.
    if (positive && exponent + extraExponent > intMax)
        overflows = true;

    if (! overflows)
        return text;
    return text.substring (0, digitsStart) + boundedExponentDigits + text.substring (index);
}

double readNumber (const juce::String& text)
{
    return withBoundedExponent (text).getDoubleValue();
}

namespace
{
/** The digits JUCE's integer reader takes, wrapped to 32 bits, whether a '-' stood before them, and where they are. */
struct WrappedInteger
{
    std::uint32_t value = 0;
    bool negative = false;
    int digitsStart = 0, digitsEnd = 0;
};

WrappedInteger readWrappedInteger (const juce::String& text)
{
    WrappedInteger result;
    auto p = text.getCharPointer();
    while (p.isWhitespace())
    {
        ++p;
        ++result.digitsStart;
    }
    result.negative = *p == '-';
    if (result.negative)
    {
        ++p;
        ++result.digitsStart;
    }

    result.digitsEnd = result.digitsStart;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p, ++result.digitsEnd)
        result.value = result.value * 10u + (std::uint32_t) (c - '0');
    return result;
}

constexpr std::uint32_t intMinMagnitude = 0x80000000u;
} // namespace

int readInteger (const juce::String& text)
{
    const auto [value, negative, digitsStart, digitsEnd] = readWrappedInteger (text);
    juce::ignoreUnused (digitsStart, digitsEnd);
    if (value == intMinMagnitude)
        return std::numeric_limits<int>::min();

    // Two's complement, as JUCE's reader gives it where it is defined.
    const auto wrapped = negative ? 0u - value : value;
    return wrapped >= intMinMagnitude ? (int) (wrapped - intMinMagnitude) + std::numeric_limits<int>::min() : (int) wrapped;
}

int readIntAttribute (const juce::XmlElement& element, const juce::Identifier& name, int defaultValue)
{
    if (! element.hasAttribute (name.toString()))
        return defaultValue;
    return readInteger (element.getStringAttribute (name));
}

void boundNumberTexts (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& value = element.getAttributeValue (i);
        auto bounded = withBoundedExponent (value);

        // "-2147483648" and its wrapped kin: one above, which JUCE negates safely.
        if (const auto integer = readWrappedInteger (bounded); integer.negative && integer.value == intMinMagnitude)
            bounded = bounded.substring (0, integer.digitsStart) + "2147483647" + bounded.substring (integer.digitsEnd);

        if (bounded != value)
            element.setAttribute (element.getAttributeName (i), bounded);
    }

    for (auto* child : element.getChildIterator())
        boundNumberTexts (*child);
}
} // namespace ferrox
