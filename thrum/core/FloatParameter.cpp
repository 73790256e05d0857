/*
 * Builds float parameters whose text conversion is chosen at construction and whose audible value
 * can be offset by modulation. The constructor packs the two conversion functions into JUCE
 * attributes for the base class and keeps its own copy of the range. Modulation is stored
 * separately from the host's value, and the two meet only when getCurrentValue is called, so
 * modulating does not alter what the host reads or saves. The classes at the end add no behaviour:
 * each picks a formatter and a matching parser.
 */
#include "FloatParameter.h"

#include "ParamUtils.h"

#include <thrum/core/state/NumberText.h>

namespace ferrox
{
namespace
{
    juce::AudioParameterFloatAttributes makeAttributes (FloatParameter::ValueToText valueToText,
                                                        FloatParameter::TextToValue textToValue)
    {
        // Each with... call returns a changed copy, so its result has to be assigned back or the
        // function is lost.
        juce::AudioParameterFloatAttributes attributes;

        // Our texts have fixed units and are never cut to a host's maximum length.
        if (valueToText)
            attributes = attributes.withStringFromValueFunction ([toText = std::move (valueToText)] (float value, int)
                                                                 { return toText (value); });

        // A host's text entry is outside input: without a reader of its own
        // the parameter reads numbers as JUCE does, but safely.
        if (textToValue)
            attributes = attributes.withValueFromStringFunction (std::move (textToValue));
        else
            attributes = attributes.withValueFromStringFunction ([] (const juce::String& text) { return (float) readNumber (text); });

        return attributes;
    }
} // namespace

// Members are initialised in declaration order, defaultNormalised before range, so the default is
// computed from the valueRange argument: the range member does not exist yet at that point. On a
// linear 0..10 range with interval 1, a default of 2.5 is kept as 0.25.
FloatParameter::FloatParameter (const juce::ParameterID& parameterID,
                                const juce::String& parameterName,
                                const juce::NormalisableRange<float>& valueRange,
                                float defaultValue,
                                ValueToText valueToText,
                                TextToValue textToValue)
    : juce::AudioParameterFloat (parameterID, parameterName, valueRange, defaultValue,
                                 makeAttributes (std::move (valueToText), std::move (textToValue))),
      defaultNormalised (valueRange.convertTo0to1 (defaultValue)), // no snapping to the interval
      range (valueRange)
{
}

float FloatParameter::getCurrentValue() const noexcept
{
    // The sum is clamped because modulation may push it past either end. On a linear 0..10 range,
    // a value of 5 gives 0.5; with an amount of 0.7 that makes 1.2, which is clamped to 1 and
    // returned as 10.
    const auto normalised = range.convertTo0to1 (get());
    const auto modulated = juce::jlimit (0.0f, 1.0f, normalised + modulationAmount.load (std::memory_order_relaxed));
    return range.convertFrom0to1 (modulated);
}

void FloatParameter::applyMonophonicModulation (double amount)
{
    // Replaces the previous amount rather than adding to it: 0.2 followed by 0.1 leaves 0.1.
    // Relaxed order is enough, as no other data is published along with this number.
    modulationAmount.store ((float) amount, std::memory_order_relaxed);
}

//==============================================================================
FreqHzParameter::FreqHzParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                  const juce::NormalisableRange<float>& valueRange, float defaultValue)
    : FloatParameter (parameterID, parameterName, valueRange, defaultValue,
                      &ParamUtils::formatFrequency, &ParamUtils::parseFrequencyText)
{
}

// Modulation works on the normalised value, so an amount of 0.25 moves a unipolar parameter by
// 0.25 but a bipolar one by 0.5, its range being twice as wide.
PercentParameter::PercentParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                    float defaultValue, bool isBipolar)
    : FloatParameter (parameterID, parameterName, { isBipolar ? -1.0f : 0.0f, 1.0f }, defaultValue,
                      &ParamUtils::formatPercent, &ParamUtils::parsePercentText)
{
}

GainDBParameter::GainDBParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                  const juce::NormalisableRange<float>& valueRange, float defaultValue)
    : FloatParameter (parameterID, parameterName, valueRange, defaultValue,
                      &ParamUtils::formatGainDB, &ParamUtils::parseFloatText)
{
}

// The parser's result is taken as a plain value, so it must be in the range's milliseconds even
// for text in seconds.
TimeMsParameter::TimeMsParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                  const juce::NormalisableRange<float>& valueRange, float defaultValue)
    : FloatParameter (parameterID, parameterName, valueRange, defaultValue,
                      &ParamUtils::formatTime, &ParamUtils::parseTimeText)
{
}

RatioParameter::RatioParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                const juce::NormalisableRange<float>& valueRange, float defaultValue)
    : FloatParameter (parameterID, parameterName, valueRange, defaultValue,
                      &ParamUtils::formatRatio, &ParamUtils::parseFloatText)
{
}
} // namespace ferrox
