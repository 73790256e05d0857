/*
 * Connects the tuner task to the analyser base and the view; pushToTask goes through the task's
 * pushBlock, so samples are decimated before they enter the ring.
 */
#include "Tuner.h"

#include <thrum/graph/ProcessorStore.h>

#include "TunerComp.h"

Tuner::Tuner (juce::UndoManager* undoManager)
    : AnalyserProcessor ("Tuner", undoManager, tunerTask)
{
    uiOptions.description = "A440 tuner.";
}

void Tuner::pushToTask (const float* samples, int numSamples) noexcept
{
    tunerTask.pushBlock (samples, numSamples);
}

bool Tuner::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider&)
{
    components.add (std::make_unique<TunerComp> (tunerTask));
    return false;
}

FERROX_PROCESSOR_FACTORY (Tuner);
