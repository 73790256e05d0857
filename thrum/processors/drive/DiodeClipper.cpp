/*
 * Sets the clipper's colour and description and names its factory; parameters and audio path come
 * from DiodeCircuitProcessor, with positive output sign.
 */
#include "DiodeClipper.h"

#include <thrum/graph/ProcessorStore.h>

DiodeClipper::DiodeClipper (juce::UndoManager* undoManager)
    : DiodeCircuitProcessor ("Diode Clipper", undoManager)
{
    uiOptions.backgroundColour = juce::Colours::white;
    uiOptions.description = "Emulation of a simple diode waveform clipper circuit with options for different configurations of diodes.";
}

FERROX_PROCESSOR_FACTORY (DiodeClipper);
