/*
 * Builds a bass distortion amp from two built-in model documents, one for 96 kHz and one for 88.2
 * kHz, passes them to the base class, which does the signal processing, and sets the display
 * options.
 */
#include "ZuroVova.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

namespace
{
const ConditionedLstmAmp::Trainings& builtInTrainings()
{
    // The static is initialised once, even if several threads arrive together, and every instance
    // then gets a reference to the same trainings.
    static const auto trainings = ConditionedLstmAmp::Trainings::read (BinaryData::zuro_vova_model_96k_json, BinaryData::zuro_vova_model_96k_jsonSize,
                                                                         BinaryData::zuro_vova_model_88_2k_json, BinaryData::zuro_vova_model_88_2k_jsonSize);
    return trainings;
}
} // namespace

// The documents are parsed on the first construction (message thread), never in prepare.
ZuroVova::ZuroVova (juce::UndoManager* undoManager)
    : ConditionedLstmAmp ("Zuro Vova", builtInTrainings(), undoManager)
{
    uiOptions.backgroundColour = juce::Colours::darkred.brighter (0.1f);
    uiOptions.powerColour = juce::Colours::cyan.brighter (0.1f);
    uiOptions.description = "Emulation of a HEAVY bass distortion signal chain.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

FERROX_PROCESSOR_FACTORY (ZuroVova);
