// The project state: what a host keeps of a Thrum instance in its project.
#include "ThrumPlugin.h"

#include <thrum/core/Preset.h>
#include <thrum/core/state/NumberText.h>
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

/** Under AUv3 the host re-reads the parameter list this long after a restore. */
constexpr int parameterInfoRefreshDelayMs = 500;

/** Only a root with both the parameters and the graph restores anything. */
bool holdsWholeState (const juce::XmlElement& root)
{
    return root.getChildByName (Thrum::parameterTreeType) != nullptr && root.getChildByName (procChainTag) != nullptr;
}

/**
    A copy of the stored parameters that JUCE's parameters can read safely
    (see boundNumberTexts), in which values that are not finite numbers are
    replaced by the parameters' current values, so that a damaged entry
    neither takes a NaN into the audio path nor resets the parameter.
*/
std::unique_ptr<juce::XmlElement> withFiniteParameterValues (const juce::XmlElement& parameters,
                                                             juce::AudioProcessorValueTreeState& tree)
{
    auto copy = std::make_unique<juce::XmlElement> (parameters);
    ferrox::boundNumberTexts (*copy);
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
    // A save writes the latest parameter values into the parameter trees as
    // edits of the undo history, which belongs to the message thread: a save
    // asked for on another thread is made there, after the restores queued
    // before it.
    auto saved = std::make_shared<juce::MemoryBlock>();
    if (runForHost ("The save of the project state", [this, saved] { writeState (*saved); }, hostStateCallTakeUpMs,
                    ferrox::DeferredAction::IfNotTakenUp::withdraw)
        == ferrox::DeferredAction::Handover::ran)
    {
        destData = std::move (*saved);
        return;
    }

    // The message thread is held. A restore it has yet to apply is what the
    // host restored last, so that is the state; otherwise the state is made
    // here, while the message thread does nothing.
    if (const auto restoring = getPendingRestore())
    {
        destData = *restoring;
        return;
    }
    writeState (destData);
}

void Thrum::writeState (juce::MemoryBlock& destData)
{
    juce::XmlElement root { stateTag };

    if (const auto parameters = paramTree.copyState(); parameters.isValid())
        if (auto parametersXml = parameters.createXml())
            root.addChildElement (parametersXml.release());

    if (auto graph = chain->getStateHelper().saveChainState (false))
        root.addChildElement (graph.release());

    // Hosts save from threads of their own: the preset is read under the manager's lock.
    if (auto* presetManager = getPresetManager(); presetManager != nullptr)
    {
        if (auto presetXml = presetManager->currentPresetToXml())
        {
            auto* presetState = root.createNewChildElement (presetStateTag);
            presetState->setAttribute (presetDirtyAttribute, presetManager->getIsDirty() ? 1 : 0);
            presetState->addChildElement (presetXml.release());
        }
    }

    root.setAttribute (stateVersionAttribute, currentStateVersion);
    copyXmlToBinary (root, destData);
}

void Thrum::setStateInformation (const void* data, int sizeInBytes)
{
    // Not getXmlFromBinary: host data is checked before JUCE's parser sees it (see readStateXml).
    std::shared_ptr<const juce::XmlElement> xml = ferrox::readStateXml (data, sizeInBytes);
    if (xml != nullptr)
    {
        // Until the message thread has applied it, a save answers with it.
        std::shared_ptr<const juce::MemoryBlock> restoring;
        if (holdsWholeState (*xml))
        {
            restoring = std::make_shared<const juce::MemoryBlock> (data, (size_t) sizeInBytes);
            setPendingRestore (restoring);
        }

        // The preset, the parameter tree, the graph and the undo history all
        // belong to the message thread: the whole restore runs there. Under
        // AAX the host's thread does not wait for it.
        auto restore = [this, xml, restoring]
        {
            restoreState (*xml);
            forgetPendingRestore (restoring.get());
        };
        if (wrapperType == wrapperType_AAX)
            chain->getMainThreadAction().call (std::move (restore));
        else
            runForHost ("The restore of the project state", std::move (restore), hostStateCallTakeUpMs);
    }

    if (wrapperType == wrapperType_AudioUnitv3)
        juce::Timer::callAfterDelay (parameterInfoRefreshDelayMs, [alive = std::weak_ptr<bool> (aliveToken), this]
                                     {
                                         if (alive.lock() != nullptr)
                                             updateHostDisplay (ChangeDetails {}.withParameterInfoChanged (true));
                                     });
}

std::shared_ptr<const juce::MemoryBlock> Thrum::getPendingRestore() const
{
    const std::scoped_lock lock (pendingRestoreLock);
    return pendingRestore;
}

void Thrum::setPendingRestore (std::shared_ptr<const juce::MemoryBlock> restoring)
{
    const std::scoped_lock lock (pendingRestoreLock);
    pendingRestore = std::move (restoring);
}

void Thrum::forgetPendingRestore (const juce::MemoryBlock* applied)
{
    // Restores are applied in the order they came: a later one stays pending.
    const std::scoped_lock lock (pendingRestoreLock);
    if (applied != nullptr && pendingRestore.get() == applied)
        pendingRestore.reset();
}

void Thrum::restoreState (const juce::XmlElement& root)
{
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());

    if (! holdsWholeState (root))
        return;
    const auto* parametersXml = root.getChildByName (parameterTreeType);
    const auto* graphXml = root.getChildByName (procChainTag);

    auto* presetManager = getPresetManager();
    auto presetWasDirty = false;
    if (presetManager != nullptr)
    {
        restorePresetState (*presetManager, root.getChildByName (presetStateTag));
        presetWasDirty = presetManager->getIsDirty();
    }

    // Assigned under the tree's own lock, then the tree clears its undo history.
    paramTree.replaceState (juce::ValueTree::fromXml (*withFiniteParameterValues (*parametersXml, paramTree)));

    // On the message thread the graph is rebuilt before this returns.
    chain->getStateHelper().loadChainState (graphXml, ferrox::readStateVersion (root), false, nullptr, forwardingManager.get());

    // The rebuild's edits marked the preset; the stored mark stands, and the
    // restore itself is not the user's to undo.
    if (presetManager != nullptr)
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

    presetManager.setIsDirty (ferrox::readIntAttribute (*presetState, presetDirtyAttribute, 0) != 0);
}
