/*
 * Carries the metering switch from the settings listener to the audio thread through two flags:
 * vizRequested, atomic and written by the listener, and vizApplied, the state the graph's
 * processors have now. After construction only applyIfChanged copies the first into the second,
 * under the graph lock, so applyToNewProcessor can read the plain vizApplied under that same lock.
 */
#include "ProcessorChainPortMagnitudesHelper.h"

#include <thrum/core/SharedObjects.h>
#include <thrum/graph/ProcessorChain.h>

ProcessorChainPortMagnitudesHelper::ProcessorChainPortMagnitudesHelper (ProcessorChain& processorChain)
    : chain (processorChain),
      settings (ferrox::getSharedPluginSettings())
{
    settings->addProperties ({ { cableVizSettingID, true } });
    settings->addPropertyListener<&ProcessorChainPortMagnitudesHelper::globalSettingChanged> (this, { cableVizSettingID });

    // Both flags start from one reading, so the first applyIfChanged has nothing to do unless the
    // setting changes in between.
    const auto current = settings->getProperty<bool> (cableVizSettingID);
    vizRequested.store (current);
    vizApplied = current;

    chain.getInputProcessor().setPortMagnitudesOn (vizApplied);
    chain.getOutputProcessor().setPortMagnitudesOn (vizApplied);
}

ProcessorChainPortMagnitudesHelper::~ProcessorChainPortMagnitudesHelper()
{
    settings->removePropertyListener (this);
}

void ProcessorChainPortMagnitudesHelper::applyToNewProcessor (BaseProcessor& processor) noexcept
{
    processor.setPortMagnitudesOn (vizApplied);
}

void ProcessorChainPortMagnitudesHelper::globalSettingChanged (ferrox::SettingID settingID)
{
    if (settingID != cableVizSettingID)
        return;

    // A value that is not a boolean reads as false: metering off.
    const auto shouldBeOn = settings->getProperty<bool> (cableVizSettingID);
    juce::Logger::writeToLog (juce::String ("Turning cable visualization: ") + (shouldBeOn ? "ON" : "OFF"));
    vizRequested.store (shouldBeOn);
}

void ProcessorChainPortMagnitudesHelper::applyIfChanged() noexcept
{
    // Loaded once, so the value compared is the value applied even if the listener writes
    // meanwhile. Switching off and on again between two blocks causes no work.
    const auto requested = vizRequested.load();
    if (requested == vizApplied)
        return;

    vizApplied = requested;
    applyToAll (vizApplied);
}

void ProcessorChainPortMagnitudesHelper::applyToAll (bool shouldBeOn) noexcept
{
    chain.getInputProcessor().setPortMagnitudesOn (shouldBeOn);
    chain.getOutputProcessor().setPortMagnitudesOn (shouldBeOn);
    for (auto& processor : chain.getProcessors())
        processor->setPortMagnitudesOn (shouldBeOn);
}
