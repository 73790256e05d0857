#pragma once

#include "ModParameterMixin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace ferrox
{
/**
    A continuous parameter with fixed unit text, an unsnapped default and a
    monophonic modulation amount.

    The default is reported to the host exactly as given, not snapped to the
    range's interval, so a host's "reset to default" lands where the layout
    says. Processors and knobs read getCurrentValue(), the value with the
    modulation amount added in the normalised domain.
*/
class FloatParameter : public juce::AudioParameterFloat,
                       public ParamUtils::ModParameterMixin
{
public:
    using ValueToText = std::function<juce::String (float)>;
    using TextToValue = std::function<float (const juce::String&)>;

    /**
        valueToText receives the plain value alone (hosts' maximum lengths
        are ignored). An empty textToValue leaves JUCE's reading of the text's
        number in place; so does an empty valueToText for the text.
    */
    FloatParameter (const juce::ParameterID& parameterID,
                    const juce::String& parameterName,
                    const juce::NormalisableRange<float>& valueRange,
                    float defaultValue,
                    ValueToText valueToText,
                    TextToValue textToValue);

    /** The default in the normalised range, unsnapped. */
    float getDefaultValue() const override { return defaultNormalised; }

    /**
        The plain value including modulation: the normalised value plus the
        modulation amount, clamped to 0..1, mapped back through the range.
        Lock-free; called on the audio thread.
    */
    float getCurrentValue() const noexcept;

    bool supportsMonophonicModulation() override { return true; }
    void applyMonophonicModulation (double amount) override;

private:
    const float defaultNormalised;

    /** Our own copy of the range, which getCurrentValue converts through. */
    const juce::NormalisableRange<float> range;

    /** Written by a format wrapper's thread, read by the audio thread. */
    std::atomic<float> modulationAmount { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatParameter)
};

/** Frequency in Hz, shown in Hz or kHz. Built by ParamUtils::createFreqParameter. */
class FreqHzParameter : public FloatParameter
{
public:
    FreqHzParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                     const juce::NormalisableRange<float>& valueRange, float defaultValue);
};

/** A 0..1 (or -1..1 when bipolar) amount, shown as a whole percentage. */
class PercentParameter : public FloatParameter
{
public:
    PercentParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                      float defaultValue, bool isBipolar = false);
};

/** Gain in decibels. Built by ParamUtils::createGainDBParameter. */
class GainDBParameter : public FloatParameter
{
public:
    GainDBParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                     const juce::NormalisableRange<float>& valueRange, float defaultValue);
};

/** Time in milliseconds, shown in ms below one second and in s from there. */
class TimeMsParameter : public FloatParameter
{
public:
    TimeMsParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                     const juce::NormalisableRange<float>& valueRange, float defaultValue);
};

/** A ratio such as a compressor's, shown as "x.xx : 1". */
class RatioParameter : public FloatParameter
{
public:
    RatioParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                    const juce::NormalisableRange<float>& valueRange, float defaultValue);
};
} // namespace ferrox
