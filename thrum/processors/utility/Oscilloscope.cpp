/*
 * Shares one scope task between the analyser base and the view, so the trace built from the input
 * is the one drawn.
 */
#include "Oscilloscope.h"

#include <thrum/graph/ProcessorStore.h>

#include "ScopeComp.h"

Oscilloscope::Oscilloscope (juce::UndoManager* undoManager)
    : AnalyserProcessor ("Oscilloscope", undoManager, scopeTask)
{
    uiOptions.description = "Basic Oscilloscope.";
}

bool Oscilloscope::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider&)
{
    components.add (std::make_unique<ScopeComp> (scopeTask));
    return false;
}

FERROX_PROCESSOR_FACTORY (Oscilloscope);
