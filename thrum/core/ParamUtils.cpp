/*
 * Builds the audio parameters of a plug-in and converts their values to and from display text.
 * Each creator that takes a ParameterList constructs one parameter and hands its ownership to the
 * end of that list, so call order becomes parameter order; the two "make" functions return the
 * parameter to the caller instead. Creators that receive only identifier text turn it into a
 * ParameterID first. The text functions keep no state, and the parsers undo the unit scaling that
 * the formatters apply.
 */
#include "ParamUtils.h"

#include <thrum/core/state/NumberText.h>

#include <cmath>

namespace
{
// Shared last step of the appending creators: ParameterType's constructor receives the arguments
// unchanged, and the list becomes the sole owner of the result.
template <typename ParameterType, typename... Args>
void append (ParameterList& params, Args&&... args)
{
    // Built first, so a constructor that throws leaves the list as it was.
    auto parameter = std::make_unique<ParameterType> (std::forward<Args> (args)...);
    params.push_back (std::move (parameter));
}

juce::ParameterID makeID (const juce::String& identifier)
{
    // The parameter tree finds parameters and their saved values by this text, so changing an
    // identifier detaches values stored under the old one.
    return juce::ParameterID { identifier, 0 };
}
} // namespace

namespace ferrox::ParamUtils
{
juce::String formatFrequency (float valueHz)
{
    // The limit itself stays in hertz: 1000 gives "1000.00 Hz", while 1500 gives "1.50 kHz".
    if (valueHz <= 1000.0f)
        return juce::String (valueHz, 2) + " Hz";

    return juce::String (valueHz / 1000.0f, 2) + " kHz";
}

float parseFrequencyText (const juce::String& text)
{
    const auto number = (float) readNumber (text);
    // The suffix tests are case-sensitive. "2k" and "2.00 kHz" both give 2000, while "440 Hz" or a
    // bare "440" falls through as 440. Empty text matches no suffix.
    if (text.getLastCharacter() == 'k' || text.endsWith ("kHz") || text.endsWith ("khz"))
        return number * 1000.0f;

    return number;
}

juce::String formatPercent (float value)
{
    // The cast drops the fraction instead of rounding: 0.456 becomes 45.6 and shows "45%", and
    // -0.456 shows "-45%". Reading that text back therefore yields 0.45, not the exact value.
    return juce::String ((int) (value * 100.0f)) + "%";
}

float parsePercentText (const juce::String& text)
{
    return (float) readNumber (text) / 100.0f;
}

juce::String formatGainDB (float valueDB)
{
    return juce::String (valueDB, 2) + " dB";
}

juce::String formatTime (float valueMs)
{
    // Here the limit itself already switches unit: 1000 ms shows as "1.00 s".
    if (valueMs < 1000.0f)
        return juce::String (valueMs, 2) + " ms";

    return juce::String (valueMs / 1000.0f, 2) + " s";
}

float parseTimeText (const juce::String& text)
{
    // Trailing spaces would hide the unit from the endsWith tests below.
    const auto trimmed = text.trimEnd();
    const auto number = (float) readNumber (trimmed);

    // formatTime switches to seconds at one second, so the unit must be read back.
    if (! trimmed.endsWith ("ms") && trimmed.endsWith ("s"))
        return number * 1000.0f;

    // Text in "ms" and text without a unit are both taken as milliseconds, so "250" and "250.00
    // ms" give 250, while "1.50 s" has returned 1500 above.
    return number;
}

juce::String formatRatio (float value)
{
    return juce::String (value, 2) + " : 1";
}

juce::String formatTwoDecimals (float value)
{
    return juce::String (value, 2);
}

float parseFloatText (const juce::String& text)
{
    return (float) readNumber (text);
}

// JUCE maps a value to a knob position by raising its fraction of the range to the power of the
// skew, so this solves fraction^skew = 0.5. For 0 to 100 with centre 25 the fraction is 0.25 and
// the skew 0.5, the square root of 0.25 being 0.5. The centre must lie strictly between minimum
// and maximum, because the logarithm is infinite at fraction 0 and zero at fraction 1.
float getCentreSkew (float minimum, float maximum, float centre) noexcept
{
    // Natural logarithm of 0.5, the middle knob position.
    constexpr float logHalf = -0.6931472f;
    return logHalf / std::log ((centre - minimum) / (maximum - minimum));
}

void createFreqParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                          float minimumHz, float maximumHz, float centreHz, float defaultHz)
{
    // The interval of 0 leaves the range continuous, with no snapping to steps.
    const juce::NormalisableRange<float> range { minimumHz, maximumHz, 0.0f, getCentreSkew (minimumHz, maximumHz, centreHz) };
    append<FreqHzParameter> (params, id, name, range, defaultHz);
}

void createPercentParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name, float defaultValue)
{
    append<PercentParameter> (params, id, name, defaultValue, false);
}

void createBipolarPercentParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name, float defaultValue)
{
    // The last argument is the only difference from createPercentParameter: true selects the
    // bipolar range.
    append<PercentParameter> (params, id, name, defaultValue, true);
}

void createGainDBParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                            float minimumDB, float maximumDB, float defaultDB, float centreDB)
{
    // A centre of -1000 dB or below means "no centre": a linear range.
    const auto skew = centreDB > -1000.0f ? getCentreSkew (minimumDB, maximumDB, centreDB) : 1.0f;
    // A skew of 1 makes knob position proportional to decibels.
    const juce::NormalisableRange<float> range { minimumDB, maximumDB, 0.0f, skew };
    append<GainDBParameter> (params, id, name, range, defaultDB);
}

void createTimeMsParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                            const juce::NormalisableRange<float>& rangeMs, float defaultMs)
{
    append<TimeMsParameter> (params, id, name, rangeMs, defaultMs);
}

void createRatioParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                           const juce::NormalisableRange<float>& range)
{
    // The default is fixed at 2, so the caller's range has to include that value.
    append<RatioParameter> (params, id, name, range, 2.0f);
}

void createBoolParameter (ParameterList& params, const juce::String& identifier, const juce::String& name, bool defaultValue)
{
    append<BoolParameter> (params, makeID (identifier), name, defaultValue);
}

void createChoiceParameter (ParameterList& params, const juce::String& identifier, const juce::String& name,
                            const juce::StringArray& choices, int defaultIndex)
{
    append<ChoiceParameter> (params, makeID (identifier), name, choices, defaultIndex);
}
} // namespace ferrox::ParamUtils

//==============================================================================
namespace
{
// Common path for the float creators below, which differ only in the display name they pass.
void appendFloat (ParameterList& params, const juce::String& identifier, const juce::String& name,
                  const juce::NormalisableRange<float>& range, float defaultValue,
                  ferrox::ParamUtils::ValueToTextFunction valueToText, ferrox::ParamUtils::TextToValueFunction textToValue)
{
    // A null function pointer must give an empty function, not one that wraps null.
    ferrox::FloatParameter::ValueToText toText;
    ferrox::FloatParameter::TextToValue toValue;
    if (valueToText != nullptr)
        toText = valueToText;
    // Each function is tested on its own, so a caller may supply one and leave the other null.
    if (textToValue != nullptr)
        toValue = textToValue;

    append<ferrox::FloatParameter> (params, makeID (identifier), name, range, defaultValue, std::move (toText), std::move (toValue));
}
} // namespace

void createModeParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex)
{
    // This creator makes JUCE's own choice class, whereas createModeChoiceParameter makes the
    // ferrox one under the same display name; the two types are not interchangeable for code that
    // casts the parameter.
    append<juce::AudioParameterChoice> (params, makeID (identifier), "Mode", choices, defaultIndex);
}

void createModeChoiceParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex)
{
    append<ferrox::ChoiceParameter> (params, makeID (identifier), "Mode", choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> makeModeParameter (const juce::StringArray& choices, int defaultIndex)
{
    // The identifier is fixed, and parameter IDs must be unique within a tree, so one tree can
    // hold only one parameter made here.
    return std::make_unique<juce::AudioParameterChoice> (makeID ("mode"), "Mode", choices, defaultIndex);
}

void createStagesParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex)
{
    append<ferrox::ChoiceParameter> (params, makeID (identifier), "Stages", choices, defaultIndex);
}

void createDelayTypeParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex)
{
    append<juce::AudioParameterChoice> (params, makeID (identifier), "Delay Type", choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> makeIRParameter (const juce::String& identifier, const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (makeID (identifier), "IR", choices, defaultIndex);
}

void createDiodeTypeParameter (ParameterList& params, const juce::String& identifier)
{
    // The selection is stored as an index into this array, so reordering the names or inserting
    // one before the end changes what saved states and automation select.
    append<juce::AudioParameterChoice> (params, makeID (identifier), "Diodes", juce::StringArray { "GZ34", "1N34", "1N4148" }, 0);
}

void createNumDiodesParameter (ParameterList& params, const juce::String& identifier, const juce::NormalisableRange<float>& range,
                               float defaultValue, ferrox::ParamUtils::ValueToTextFunction valueToText,
                               ferrox::ParamUtils::TextToValueFunction textToValue)
{
    appendFloat (params, identifier, "# Diodes", range, defaultValue, valueToText, textToValue);
}

void createShiftParameter (ParameterList& params, const juce::String& identifier, const juce::NormalisableRange<float>& range,
                           float defaultValue, ferrox::ParamUtils::ValueToTextFunction valueToText,
                           ferrox::ParamUtils::TextToValueFunction textToValue)
{
    // Range, default and text functions come from the caller, so the unit shown is the caller's
    // choice too.
    appendFloat (params, identifier, "Shift", range, defaultValue, valueToText, textToValue);
}

void createPlainBoolParameter (ParameterList& params, const juce::String& identifier, const juce::String& name, bool defaultValue)
{
    append<juce::AudioParameterBool> (params, makeID (identifier), name, defaultValue);
}
