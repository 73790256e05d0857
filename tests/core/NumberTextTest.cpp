// Number texts from outside, read as JUCE reads them but without the
// exponent overflow JUCE's reader has.
#include <thrum/core/state/NumberText.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The two overflow tables expect this value exactly, because readNumber must give a true infinity
// and not just a very large double.
constexpr auto inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (NumberText, TextsJuceReadsSafelyComeBackUnchanged)
{
    // What JUCE writes, and the odd texts around it: each must read exactly as JUCE reads it.
    const char* texts[] = {
        "0", "-0.0", "1.0", "0.550000011920929", "9.99999993922529e-9", "2.200000004393132e-8", "1.0e6",
        "  -14.39999771118164", "+3e+2", "2.5E0000000000000000003", "1e2147483647", "-1e-2147483647",
        "1e400", "1e-400", "nan", "-inf", "", "abc", "e999999999999", ".e999999999999", "12 dB",
        "0.", "1.5e", "1.5e+", "123456789012345678901234567890",
    };
    for (const auto* text : texts)
    {
        // Two kinds of text pass untouched here: exponents that still fit an int, such as
        // 2147483647 or a 3 behind many zeros, and texts like "e999999999999" and
        // ".e999999999999", which have no digit before the e and so hold no number to bound.
        EXPECT_EQ (ferrox::withBoundedExponent (text), juce::String (text)) << text;
        const auto juce = juce::String (text).getDoubleValue();
        const auto ours = ferrox::readNumber (text);
        // NaN compares unequal to itself, so "nan" can pass only through the second half of this
        // condition.
        EXPECT_TRUE (ours == juce || (std::isnan (ours) && std::isnan (juce))) << text << ": " << ours << " vs " << juce;
    }
}

TEST (NumberText, OverflowingExponentsReadAsTheInfinityOrZeroTheyMean)
{
    struct Case
    {
        const char* text;
        const char* bounded;
        double value;
    };
    // Only the exponent's digits are replaced, by nine nines; its sign, the case of the e and
    // whatever follows stay. So " 2E+12345678901 Hz" becomes " 2E+999999999 Hz", and the trailing
    // "e-11" of the second text survives.
    const Case cases[] = {
        { "9.999999974752427e099999936253319", "9.999999974752427e999999999", inf },
        { "9.999999974752427e099999936253319e-11", "9.999999974752427e999999999e-11", inf },
        { "-1e2147483648", "-1e999999999", -inf },
        { "1e-99999999999", "1e-999999999", 0.0 },
        { " 2E+12345678901 Hz", " 2E+999999999 Hz", inf },
        // More than 18 integer digits raise the exponent JUCE then adds to.
        { "1234567890123456789e2147483647", "1234567890123456789e999999999", inf },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ferrox::withBoundedExponent (c.text), juce::String (c.bounded)) << c.text;
        EXPECT_EQ (ferrox::readNumber (c.text), c.value) << c.text;
    }
}

TEST (NumberText, AStoredTreeIsBoundedInEveryAttributeBelowIt)
{
    auto xml = juce::parseXML ("<Parameters x_pos=\"1e99999999999\" name=\"Lead 1e5\">"
                               "<PARAM id=\"gain\" value=\"-3e-77777777777\"/>"
                               "<circuit_elements C2=\"4.7e08888888888\" R1=\"4700.0\"/></Parameters>");
    ASSERT_NE (xml, nullptr);
    // One call on the root rewrites the tree in place, its own attributes as well as those of both
    // children. Attributes whose text needs no bounding, such as "Lead 1e5" and "4700.0", must
    // keep it exactly.
    ferrox::boundNumberTexts (*xml);
    EXPECT_EQ (xml->getStringAttribute ("x_pos"), "1e999999999");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Lead 1e5");
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "-3e-999999999");
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("id"), "gain");
    EXPECT_EQ (xml->getChildByName ("circuit_elements")->getStringAttribute ("C2"), "4.7e999999999");
    EXPECT_EQ (xml->getChildByName ("circuit_elements")->getStringAttribute ("R1"), "4700.0");
}

TEST (NumberText, IntegersReadAsJuceReadsThemWithoutItsNegationOverflow)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Integers too large for an int wrap modulo 2^32: 4294967297 is 2^32 + 1 and reads as 1, while
    // -6442450944 is -(2^32 + 2^31) and lands on the smallest int.
    const Case cases[] = {
        { "0", 0 }, { "17", 17 }, { " -3", -3 }, { "-0", 0 }, { "12abc", 12 }, { "", 0 }, { "x1", 0 },
        { "2147483647", 2147483647 }, { "-2147483647", -2147483647 },
        { "4294967297", 1 }, { "-4294967297", -1 }, // JUCE wraps around
        { "-2147483648", std::numeric_limits<int>::min() }, { "-6442450944", std::numeric_limits<int>::min() },
        { "2147483648", std::numeric_limits<int>::min() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ferrox::readInteger (c.text), c.value) << c.text;
        // Results equal to the smallest int are not compared with JUCE, whose reader would have to
        // negate that value for the negative texts, and int cannot hold the outcome.
        if (c.value != std::numeric_limits<int>::min())
            EXPECT_EQ (ferrox::readInteger (c.text), juce::String (c.text).getIntValue()) << c.text;
    }

    juce::XmlElement port ("port_0");
    port.setAttribute ("connection_0", "-2147483648");
    EXPECT_EQ (ferrox::readIntAttribute (port, "connection_0", 5), std::numeric_limits<int>::min());
    // The default of 5 comes back only because the attribute is absent; the one above is present,
    // so its text decides.
    EXPECT_EQ (ferrox::readIntAttribute (port, "connection_end_0", 5), 5);

    // In a stored tree the text becomes one JUCE reads safely, a fraction kept.
    juce::XmlElement size ("lastSize");
    // Bounding gives up exactness here: readIntAttribute returns the smallest int for this text,
    // but the stored text becomes one greater, the lowest value that can be negated without
    // overflow.
    size.setAttribute ("width", "-2147483648");
    size.setAttribute ("height", " -6442450944.5");
    ferrox::boundNumberTexts (size);
    EXPECT_EQ (size.getStringAttribute ("width"), "-2147483647");
    EXPECT_EQ (size.getStringAttribute ("height"), " -2147483647.5");
}
