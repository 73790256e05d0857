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

void boundNumberTexts (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& value = element.getAttributeValue (i);
        if (auto bounded = withBoundedExponent (value); bounded != value)
            element.setAttribute (element.getAttributeName (i), bounded);
    }

    for (auto* child : element.getChildIterator())
        boundNumberTexts (*child);
}
} // namespace ferrox
