/*
 * Feeds the shared conditioned LSTM amp with two embedded model documents and sets this amp's
 * name, colours and texts; the audio work stays in the base class.
 */
#include "BoutiqueBass.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ProjectLinks.h>

namespace
{
const ConditionedLstmAmp::Trainings& builtInTrainings()
{
    // A function-local static is initialised once and handed out by reference, so further
    // instances of the processor cost no second parse.
    static const auto trainings = ConditionedLstmAmp::Trainings::read (BinaryData::boutique_bass_model_96k_json, BinaryData::boutique_bass_model_96k_jsonSize,
                                                                         BinaryData::boutique_bass_model_88_2k_json, BinaryData::boutique_bass_model_88_2k_jsonSize);
    return trainings;
}
} // namespace

// The documents are parsed on the first construction (message thread), never in prepare.
BoutiqueBass::BoutiqueBass (juce::UndoManager* undoManager)
    : ConditionedLstmAmp ("Vezuvoze Rude", builtInTrainings(), undoManager)
{
    uiOptions.backgroundColour = juce::Colour (0xff912f56);
    uiOptions.powerColour = juce::Colour (0xfff48239);
    uiOptions.description = "Black-box emulation of a custom-built bass amp.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

FERROX_PROCESSOR_FACTORY (BoutiqueBass);
