// The project state: what a host keeps of a Thrum instance in its project.
#include "ThrumPlugin.h"

#include <thrum/core/Preset.h>
#include <thrum/core/state/StateXml.h>
#include <thrum/graph/ParamForwardManager.h>
#include <thrum/graph/ProcessorChainStateHelper.h>

namespace
{
const juce::Identifier stateTag { "state" };
const juce::Identifier stateVersionAttribute { "state_plugin_version" };
const juce::Identifier procChainTag { "proc_chain" };
const juce::Identifier presetStateTag { "Preset_State" };
const juce::Identifier presetDirtyAttribute { "preset_dirty" };
const juce::Identifier presetTag { "Preset" };

/** The version this build writes into every state it saves. */
constexpr const char* currentStateVersion = "1.3.0";

/** How long a restore waits for the message thread to rebuild the graph. */
constexpr int graphRebuildTimeoutMs = 5000;

/** Under AUv3 the host re-reads the parameter list this long after a restore. */
constexpr int parameterInfoRefreshDelayMs = 500;

/**
    A copy of the stored parameters in which values that are not finite
    numbers are replaced by the parameters' current values, so that a damaged
    entry neither takes a NaN into the audio path nor resets the parameter.
*/
std::unique_ptr<juce::XmlElement> withFiniteParameterValues (const juce::XmlElement& parameters,
                                                             juce::AudioProcessorValueTreeState& tree)
{
    auto copy = std::make_unique<juce::XmlElement> (parameters);
    for (auto* param = copy->getFirstChildElement(); param != nullptr;)
    {
        auto* next = param->getNextElement();
        const auto value = param->getStringAttribute ("value");
        if (param->hasAttribute ("value") && (value.trim().isEmpty() || ! std::isfinite (value.getDoubleValue())))
        {
            if (auto* current = tree.getParameter (param->getStringAttribute ("id")))
                param->setAttribute ("value", current->convertFrom0to1 (current->getValue()));
            else
                copy->removeChildElement (param, true);
        }
        param = next;
    }
    return copy;
}
} // namespace

void Thrum::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root { stateTag };

    if (const auto parameters = paramTree.copyState(); parameters.isValid())
        if (auto parametersXml = parameters.createXml())
            root.addChildElement (parametersXml.release());

    if (auto graph = chain->getStateHelper().saveChainState (false))
        root.addChildElement (graph.release());

    if (auto* presetManager = getPresetManager(); presetManager != nullptr)
    {
        if (const auto* current = presetManager->getCurrentPreset())
        {
            auto* presetState = root.createNewChildElement (presetStateTag);
            presetState->setAttribute (presetDirtyAttribute, presetManager->getIsDirty() ? 1 : 0);
            if (auto presetXml = current->toXml())
                presetState->addChildElement (presetXml.release());
        }
    }

    root.setAttribute (stateVersionAttribute, currentStateVersion);
    copyXmlToBinary (root, destData);
}

void Thrum::setStateInformation (const void* data, int sizeInBytes)
{
    // Not getXmlFromBinary: host data is checked before JUCE's parser sees it (see readStateXml).
    if (auto xml = ferrox::readStateXml (data, sizeInBytes))
        restoreState (*xml);

    if (wrapperType == wrapperType_AudioUnitv3)
        juce::Timer::callAfterDelay (parameterInfoRefreshDelayMs, [alive = std::weak_ptr<bool> (aliveToken), this]
                                     {
                                         if (alive.lock() != nullptr)
                                             updateHostDisplay (ChangeDetails {}.withParameterInfoChanged (true));
                                     });
}

void Thrum::restoreState (const juce::XmlElement& root)
{
    const auto* parametersXml = root.getChildByName (paramTree.state.getType());
    const auto* graphXml = root.getChildByName (procChainTag);
    if (parametersXml == nullptr || graphXml == nullptr)
        return;

    const auto isAAX = wrapperType == wrapperType_AAX;
    auto* presetManager = getPresetManager();
    bool dirtyBeforeGraph = false;
    ferrox::Version stateVersion;

    {
        std::optional<juce::MessageManagerLock> messageManagerLock;
        if (! isAAX)
            messageManagerLock.emplace();

        if (presetManager != nullptr)
        {
            restorePresetState (*presetManager, root.getChildByName (presetStateTag));
            dirtyBeforeGraph = presetManager->getIsDirty();
        }

        stateVersion = ferrox::readStateVersion (root);

        // Assigned under the tree's own lock, then the tree clears its undo history.
        paramTree.replaceState (juce::ValueTree::fromXml (*withFiniteParameterValues (*parametersXml, paramTree)));
    }

    auto rebuilt = isAAX ? nullptr : std::make_shared<juce::WaitableEvent>();
    chain->getStateHelper().loadChainState (graphXml, stateVersion, false, rebuilt, forwardingManager.get());
    if (rebuilt == nullptr)
        return;

    if (! rebuilt->wait (graphRebuildTimeoutMs))
    {
        juce::Logger::writeToLog ("The graph of the restored state was not rebuilt within "
                                  + juce::String (graphRebuildTimeoutMs) + " ms; it follows when the message thread is free");

        // The late rebuild runs on the message thread in queue order; this
        // follows it, so the old graph does not stay behind in the history.
        chain->getMainThreadAction().call ([this, dirtyBeforeGraph] { finishRestore (dirtyBeforeGraph); });
        return;
    }

    const juce::MessageManagerLock messageManagerLock;
    finishRestore (dirtyBeforeGraph);
}

void Thrum::finishRestore (bool presetWasDirty)
{
    if (auto* presetManager = getPresetManager())
        presetManager->setIsDirty (presetWasDirty);
    undoHistory.clearUndoHistory();
}

void Thrum::restorePresetState (ferrox::PresetManager& presetManager, const juce::XmlElement* presetState)
{
    if (presetState == nullptr)
    {
        presetManager.loadDefaultPreset();
        return;
    }

    // The stored preset is outside input: one that is missing or does not read
    // as a valid preset is not applied, and the default preset stands in.
    if (! presetManager.loadExternalPreset (std::make_unique<ferrox::Preset> (presetState->getChildByName (presetTag),
                                                                              presetManager.getUserPresetPath())))
    {
        presetManager.loadDefaultPreset();
        return;
    }

    presetManager.setIsDirty (presetState->getIntAttribute (presetDirtyAttribute, 0) != 0);
}
