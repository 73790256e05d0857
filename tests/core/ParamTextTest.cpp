/*
 * Checks the free functions that turn a parameter's value into its display text and typed text
 * back into a value. The tables go through expectFormats, which compares strings exactly, and
 * expectParses, which allows for float rounding. The last test joins both directions for times,
 * feeding each shown text to the parser and allowing only the loss that two decimals cause.
 */
#include <thrum/core/ParamUtils.h>

#include <gtest/gtest.h>

#include <vector>

using namespace ferrox::ParamUtils;

namespace
{
struct FormatCase
{
    float value;
    const char* expected;
};

struct ParseCase
{
    const char* text;
    float expected;
};

// Takes the formatter as a plain function pointer, so one table loop serves every unit. The value
// is added to the message because a mismatch alone would not tell which row failed.
void expectFormats (juce::String (*format) (float), std::initializer_list<FormatCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (format (c.value), juce::String (c.expected)) << "value " << c.value;
}

void expectParses (float (*parse) (const juce::String&), std::initializer_list<ParseCase> cases)
{
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parse (c.text), c.expected) << "text \"" << c.text << "\"";
}
} // namespace

TEST (ParamTextTest, FrequencySwitchesToKilohertzAbove1000Hz)
{
    // The unit is chosen from the unrounded value, and only above 1000: 999.996 rounds to "1000.00
    // Hz" yet stays in Hz, while 1000.5 is shown as 1.0005 kHz cut to two decimals.
    expectFormats (formatFrequency, { { 20.0f, "20.00 Hz" },
                                      { 440.0f, "440.00 Hz" },
                                      { 1000.0f, "1000.00 Hz" },
                                      { 999.996f, "1000.00 Hz" },
                                      { 1000.5f, "1.00 kHz" },
                                      { 2500.0f, "2.50 kHz" },
                                      { 20000.0f, "20.00 kHz" } });
}

TEST (ParamTextTest, FrequencyParsingReadsTheKiloSuffixCaseSensitively)
{
    // A lower-case k multiplies by 1000, whatever the case of the rest, so "2 KHZ" is just 2. A
    // text without a leading number reads as 0, with or without the suffix.
    expectParses (parseFrequencyText, { { "2k", 2000.0f },
                                        { "2 kHz", 2000.0f },
                                        { "2khz", 2000.0f },
                                        { "2 KHZ", 2.0f },
                                        { "440 Hz", 440.0f },
                                        { "  1.5k", 1500.0f },
                                        { "-3", -3.0f },
                                        { "kHz", 0.0f },
                                        { "none", 0.0f } });
}

TEST (ParamTextTest, PercentTruncatesTowardZero)
{
    // The percentage is cut to a whole number, not rounded: 0.999 gives 99.9 and shows 99%. -0.004
    // gives -0.4, which becomes the integer 0 and so loses its minus sign.
    expectFormats (formatPercent, { { 0.999f, "99%" },
                                    { -0.5f, "-50%" },
                                    { -0.004f, "0%" },
                                    { 0.0f, "0%" },
                                    { 1.0f, "100%" },
                                    { -1.0f, "-100%" } });

    expectParses (parsePercentText, { { "50%", 0.5f }, { "50", 0.5f }, { "-25 %", -0.25f }, { "%", 0.0f } });
}

TEST (ParamTextTest, FixedUnitTextsUseTwoDecimals)
{
    expectFormats (formatGainDB, { { -6.0f, "-6.00 dB" }, { 0.0f, "0.00 dB" }, { 3.14159f, "3.14 dB" }, { -72.0f, "-72.00 dB" } });
    expectFormats (formatRatio, { { 4.0f, "4.00 : 1" }, { 2.0f, "2.00 : 1" }, { 1.5f, "1.50 : 1" } });
    expectFormats (formatTwoDecimals, { { 0.3f, "0.30" }, { -2.5f, "-2.50" }, { 10.0f, "10.00" } });
    // Unlike frequency, time changes unit at 1000 itself. 999.999 is still below it and shows
    // "1000.00 ms" through rounding alone.
    expectFormats (formatTime, { { 0.5f, "0.50 ms" },
                                 { 999.999f, "1000.00 ms" },
                                 { 1000.0f, "1.00 s" },
                                 { 1500.0f, "1.50 s" },
                                 { 2500.0f, "2.50 s" } });
}

TEST (ParamTextTest, PlainParsingReadsTheLeadingNumberAndIgnoresUnits)
{
    expectParses (parseFloatText, { { "1.5 s", 1.5f },
                                    { "  -3.25dB", -3.25f },
                                    { "1e3", 1000.0f },
                                    { "2.00 : 1", 2.0f },
                                    { "", 0.0f },
                                    { "dB", 0.0f } });
}

TEST (ParamTextTest, TimeParsingReadsSecondsAndMilliseconds)
{
    // The s of "ms" must not count as seconds, and a bare number is taken as milliseconds. A space
    // after the unit does no harm.
    expectParses (parseTimeText, { { "1.5 s", 1500.0f },
                                   { "1.50 s", 1500.0f },
                                   { "2s", 2000.0f },
                                   { "1.00 s ", 1000.0f },
                                   { "250 ms", 250.0f },
                                   { "250ms", 250.0f },
                                   { "250", 250.0f },
                                   { "ms", 0.0f },
                                   { "", 0.0f } });
}

TEST (ParamTextTest, EveryShownTimeReadsBackAsTheValueItShows)
{
    // Values across both display units, and the two sides of the switch at one second.
    std::vector<float> values { 999.994f, 999.999f, 1000.0f, 1000.004f };
    // Steps of 7 percent spread the samples evenly over the decades, a little over 200 of them
    // from 0.01 ms to 20 s.
    for (float value = 0.01f; value < 20000.0f; value *= 1.07f)
        values.push_back (value);

    for (const auto value : values)
    {
        const auto shown = formatTime (value);

        // Two decimals of the shown unit: 0.005 ms, or 5 ms once shown in seconds.
        const auto resolution = shown.endsWith (" ms") ? 0.005f : 5.0f;
        // For example, 1234 ms is shown as "1.23 s" and reads back as 1230, 4 ms off and inside
        // the 5 ms allowed. The term that grows with the value leaves room for float rounding.
        EXPECT_NEAR (parseTimeText (shown), value, resolution + value * 1.0e-6f) << shown;
    }
}
