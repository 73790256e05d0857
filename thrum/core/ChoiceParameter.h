#pragma once

#include "EnumNames.h"
#include "ModParameterMixin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ferrox
{
/** A choice parameter with the framework's modulation interface; it refuses modulation. */
class ChoiceParameter : public juce::AudioParameterChoice,
                        public ParamUtils::ModParameterMixin
{
public:
    ChoiceParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                     const juce::StringArray& parameterChoices, int defaultItemIndex)
        : juce::AudioParameterChoice (parameterID, parameterName, parameterChoices, defaultItemIndex)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceParameter)
};

/**
    A choice among the enumerators of an enumeration declared with
    FERROX_NAMED_ENUM or FERROX_NAMED_MEMBER_ENUM. The choice texts are the
    enumerator names passed through a character map, by default turning '_'
    into a blank, so Mode_1 shows as "Mode 1".
*/
template <typename EnumType>
class EnumChoiceParameter : public ChoiceParameter
{
public:
    EnumChoiceParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, EnumType defaultChoice,
                         const EnumNames::CharacterMap& characterMap = { { '_', ' ' } })
        : ChoiceParameter (parameterID, parameterName, EnumNames::getChoiceTexts<EnumType> (characterMap), static_cast<int> (defaultChoice))
    {
    }

    /** The enumerator at the current choice index. */
    EnumType get() const noexcept { return static_cast<EnumType> (getIndex()); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnumChoiceParameter)
};
} // namespace ferrox
