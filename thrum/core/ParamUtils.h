#pragma once

#include "BoolParameter.h"
#include "ChoiceParameter.h"
#include "FloatParameter.h"

#include <memory>
#include <vector>

/**
    The owned list a parameter layout is built from. Creators append to it in
    the order the parameters should appear to the host; its owner moves the
    entries into the parameter tree's layout.
*/
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

namespace ferrox::ParamUtils
{
//==============================================================================
// Value-to-text and text-to-value functions. "Two decimals" is fixed notation
// with two digits after the point; "the text's number" is JUCE's reading of the
// leading decimal number (0 when there is none).

/** Two decimals and " Hz" up to 1000 Hz, else the value in kHz with " kHz". */
juce::String formatFrequency (float valueHz);

/** The text's number, times 1000 when the text ends in 'k', "kHz" or "khz". */
float parseFrequencyText (const juce::String& text);

/** The value as a whole percentage (truncated toward zero) followed by "%". */
juce::String formatPercent (float value);

/** The text's number divided by 100. */
float parsePercentText (const juce::String& text);

/** Two decimals and " dB". */
juce::String formatGainDB (float valueDB);

/** Two decimals and " ms" below 1000 ms, else the value in seconds with " s". */
juce::String formatTime (float valueMs);

/**
    Reads a time in milliseconds: the text's number, times 1000 when the text
    ends in the unit "s" (but not "ms"), so every text formatTime shows reads
    back as the value it shows.
*/
float parseTimeText (const juce::String& text);

/** Two decimals and " : 1". */
juce::String formatRatio (float value);

/** Plain function forms of the text functions, as the shared creators take them. */
using ValueToTextFunction = juce::String (*) (float);
using TextToValueFunction = float (*) (const juce::String&);

/** Two decimals, no unit. */
juce::String formatTwoDecimals (float value);

/** The text's number, units ignored. */
float parseFloatText (const juce::String& text);

//==============================================================================
/** The skew that puts centre at the middle of a non-symmetric range from minimum to maximum. */
float getCentreSkew (float minimum, float maximum, float centre) noexcept;

/** Appends a FreqHzParameter whose centre frequency sits at the middle of the knob. */
void createFreqParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                          float minimumHz, float maximumHz, float centreHz, float defaultHz);

/** Appends a 0..1 PercentParameter. */
void createPercentParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name, float defaultValue);

/** Appends a -1..1 PercentParameter. */
void createBipolarPercentParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name, float defaultValue);

/** Appends a GainDBParameter; a centre of -1000 dB or below gives a linear range. */
void createGainDBParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                            float minimumDB, float maximumDB, float defaultDB, float centreDB);

/** Appends a TimeMsParameter over the range as given. */
void createTimeMsParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                            const juce::NormalisableRange<float>& rangeMs, float defaultMs);

/** Appends a RatioParameter over the range as given; its default is always 2 : 1. */
void createRatioParameter (ParameterList& params, const juce::ParameterID& id, const juce::String& name,
                           const juce::NormalisableRange<float>& range);

/** Appends a BoolParameter with the id "identifier" (version hint 0). */
void createBoolParameter (ParameterList& params, const juce::String& identifier, const juce::String& name, bool defaultValue);

/** Appends a ChoiceParameter with the id "identifier" (version hint 0). */
void createChoiceParameter (ParameterList& params, const juce::String& identifier, const juce::String& name,
                            const juce::StringArray& choices, int defaultIndex);
} // namespace ferrox::ParamUtils

//==============================================================================
// Creators of controls that several processors share under one fixed name.
// They take the identifier text alone and use version hint 0.

/** Appends a plain JUCE choice named "Mode". */
void createModeParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex);

/** Appends a ferrox::ChoiceParameter named "Mode". */
void createModeChoiceParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex);

/** Returns (does not append) a plain JUCE choice with the id "mode", named "Mode". */
std::unique_ptr<juce::AudioParameterChoice> makeModeParameter (const juce::StringArray& choices, int defaultIndex);

/** Appends a ferrox::ChoiceParameter named "Stages". */
void createStagesParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex);

/** Appends a plain JUCE choice named "Delay Type". */
void createDelayTypeParameter (ParameterList& params, const juce::String& identifier, const juce::StringArray& choices, int defaultIndex);

/** Returns (does not append) a plain JUCE choice of impulse responses named "IR". */
std::unique_ptr<juce::AudioParameterChoice> makeIRParameter (const juce::String& identifier, const juce::StringArray& choices, int defaultIndex);

/** Appends a plain JUCE choice named "Diodes" of "GZ34", "1N34", "1N4148", defaulting to "GZ34". */
void createDiodeTypeParameter (ParameterList& params, const juce::String& identifier);

/** Appends a ferrox::FloatParameter named "# Diodes". A null function leaves JUCE's default in place. */
void createNumDiodesParameter (ParameterList& params, const juce::String& identifier, const juce::NormalisableRange<float>& range,
                               float defaultValue, ferrox::ParamUtils::ValueToTextFunction valueToText,
                           ferrox::ParamUtils::TextToValueFunction textToValue);

/** Appends a ferrox::FloatParameter named "Shift". A null function leaves JUCE's default in place. */
void createShiftParameter (ParameterList& params, const juce::String& identifier, const juce::NormalisableRange<float>& range,
                           float defaultValue, ferrox::ParamUtils::ValueToTextFunction valueToText,
                           ferrox::ParamUtils::TextToValueFunction textToValue);

/** Appends a plain JUCE on/off parameter, without the modulation interface. */
void createPlainBoolParameter (ParameterList& params, const juce::String& identifier, const juce::String& name, bool defaultValue);
