/*
 * Sets the rectifier's colour and description and names its factory; DiodeCircuitProcessor does
 * the audio work, its output sign of -1 inverting the result.
 */
#include "DiodeRectifier.h"

#include <thrum/graph/ProcessorStore.h>

DiodeRectifier::DiodeRectifier (juce::UndoManager* undoManager)
    : DiodeCircuitProcessor ("Diode Rectifier", undoManager)
{
    uiOptions.backgroundColour = juce::Colours::goldenrod.brighter (0.25f);
    uiOptions.description = "Emulation of a simple diode rectifier circuit with options for different configurations of diodes.";
}

FERROX_PROCESSOR_FACTORY (DiodeRectifier);
