#include "DiodeClipper.h"

DiodeClipper::DiodeClipper (juce::UndoManager* undoManager)
    : DiodeCircuitProcessor ("Diode Clipper", undoManager)
{
    uiOptions.backgroundColour = juce::Colours::white;
    uiOptions.description = "Emulation of a simple diode waveform clipper circuit with options for different configurations of diodes.";
}
