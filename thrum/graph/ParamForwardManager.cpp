#include "ParamForwardManager.h"

#include <thrum/core/SharedObjects.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/graph/ProcessorChain.h>

namespace
{
constexpr int forwardingParameterVersionHint = 100;

/** Display names are shown whole: the forwarding parameter never cuts a bound name. */
constexpr int maximumNameLength = 1024;

juce::String makeForwardingParameterID (int index)
{
    return "forward_param_" + juce::String (index);
}
} // namespace

/**
    Holds host notifications back for as long as it lives, and restores the
    flag it found when it goes, so that deferrals nest: only the outermost end
    tells the host.
*/
struct ParamForwardManager::HostNotificationDeferral
{
    explicit HostNotificationDeferral (ParamForwardManager& managerToDefer)
        : manager (managerToDefer),
          previousFlag (std::exchange (managerToDefer.deferHostNotifications, true))
    {
    }

    ~HostNotificationDeferral()
    {
        manager.deferHostNotifications = previousFlag;
        manager.notifyHostUnlessDeferred();
    }

    ParamForwardManager& manager;
    const bool previousFlag;

    JUCE_DECLARE_NON_COPYABLE (HostNotificationDeferral)
};

//==============================================================================
ParamForwardManager::ParamForwardManager (juce::AudioProcessor& pluginToNotify, ProcessorChain& processorChain)
    : plugin (pluginToNotify),
      chain (processorChain)
{
    // The host sees these after the plug-in's own parameters, in index order;
    // the plug-in's parameter list owns them.
    for (int i = 0; i < numForwardedParameters; ++i)
    {
        auto param = std::make_unique<ferrox::ForwardingParameter> (juce::ParameterID { makeForwardingParameterID (i), forwardingParameterVersionHint },
                                                                    "Blank");
        forwardedParams[(size_t) i] = param.get();
        plugin.addParameter (param.release());
    }

    pluginSettings = ferrox::getSharedPluginSettings();

    // Some AUv3 hosts handle a rebuild of the parameter tree badly, so the user
    // may switch the announcements off there. Other formats never see the setting.
    if (plugin.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
    {
        pluginSettings->addProperties ({ { refreshParamTreeID, true } });
        pluginSettings->addPropertyListener<&ParamForwardManager::deferHostNotificationsGlobalSettingChanged> (this, { refreshParamTreeID });
        deferHostNotificationsGlobalSettingChanged (refreshParamTreeID);
    }

    connections.push_back (chain.processorAdded.connect (this, &ParamForwardManager::processorAdded));
    connections.push_back (chain.processorRemoved.connect (this, &ParamForwardManager::processorRemoved));
}

ParamForwardManager::~ParamForwardManager()
{
    endActiveDeferral();

    pluginSettings->removePropertyListener (this);
    pluginSettings.reset();

    for (auto& connection : connections)
        connection.disconnect();
    connections.clear();

    // The processors' parameters go with the chain; none may stay bound.
    unbindAllParameters();

    if (chain.getParamForwardManager() == this)
        chain.setParamForwardManager (nullptr);
}

//==============================================================================
void ParamForwardManager::notifyHostParameterInfoChanged()
{
    plugin.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withParameterInfoChanged (true));
}

void ParamForwardManager::notifyHostUnlessDeferred()
{
    if (! deferHostNotifications)
        notifyHostParameterInfoChanged();
}

void ParamForwardManager::endActiveDeferral()
{
    // Taken out of the member first: its end notifies the host, which may call back in.
    auto deferral = std::move (activeDeferral);
    deferral.reset();
}

void ParamForwardManager::deferHostNotificationsGlobalSettingChanged (std::string_view settingID)
{
    if (settingID != refreshParamTreeID)
        return;

    // A value that is not a boolean reads as false.
    const auto shouldRefresh = pluginSettings->getProperty<bool> (refreshParamTreeID);

    endActiveDeferral();
    if (! shouldRefresh)
        activeDeferral = std::make_unique<HostNotificationDeferral> (*this);
}

//==============================================================================
void ParamForwardManager::bindParameter (BaseProcessor& processor, int forwardingIndex, juce::AudioProcessorParameter* param)
{
    auto* forwarding = forwardedParams[(size_t) forwardingIndex];
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        forwarding->setForwardedParameter (ranged, processor.getName() + ": " + ranged->getName (maximumNameLength));
    else
        forwarding->setForwardedParameter (nullptr, {});
}

void ParamForwardManager::bindProcessorToSlot (BaseProcessor& processor, int slot)
{
    jassert (isValidSlot (slot));
    slotsUsed[(size_t) slot] = true;

    // A slot near the end with more parameters than are left binds only those
    // that have a forwarding parameter.
    const auto& params = processor.getParameters();
    const auto start = slotSize * slot;
    const auto count = juce::jmin (params.size(), numForwardedParameters - start);
    for (int k = 0; k < count; ++k)
        bindParameter (processor, start + k, params[k]);

    notifyHostUnlessDeferred();
}

void ParamForwardManager::setSlotsUsedForRange (int start, int end)
{
    // Inclusive of end / slotSize: a run ending at a slot boundary also marks
    // the following slot, as states of that scheme expect. Slots past the
    // last do not exist.
    const auto lastSlot = juce::jmin (end / slotSize, numSlots - 1);
    for (int slot = start / slotSize; slot <= lastSlot; ++slot)
        slotsUsed[(size_t) slot] = true;
}

bool ParamForwardManager::bindLegacyRun (BaseProcessor& processor)
{
    const auto& params = processor.getParameters();
    const auto numParams = params.size();
    if (numParams <= 0 || numParams > numForwardedParameters)
        return false;

    // The lowest run of free forwarding parameters long enough for all of them.
    int runStart = -1;
    for (int i = 0, runLength = 0; i < numForwardedParameters; ++i)
    {
        runLength = forwardedParams[(size_t) i]->getForwardedParameter() == nullptr ? runLength + 1 : 0;
        if (runLength == numParams)
        {
            runStart = i - numParams + 1;
            break;
        }
    }

    if (runStart < 0)
        return false;

    for (int k = 0; k < numParams; ++k)
        bindParameter (processor, runStart + k, params[k]);

    notifyHostUnlessDeferred();
    setSlotsUsedForRange (runStart, runStart + numParams);
    return true;
}

void ParamForwardManager::processorAdded (BaseProcessor* processor)
{
    if (processor == nullptr)
        return;

    if (useLegacyAllocation && bindLegacyRun (*processor))
        return;

    // A stored slot is taken whether or not another processor holds it, so that
    // host automation finds its processor again. An index outside the slots
    // (a damaged or foreign state) counts as none.
    if (const auto storedSlot = processor->getForwardingParamsSlotIndex(); isValidSlot (storedSlot))
    {
        bindProcessorToSlot (*processor, storedSlot);
        return;
    }

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (! slotsUsed[(size_t) slot])
        {
            processor->setForwardingParamsSlotIndex (slot);
            bindProcessorToSlot (*processor, slot);
            return;
        }
    }

    juce::Logger::writeToLog ("Unable to set up forwarding parameters for " + processor->getName() + " - no free slots available!");
}

void ParamForwardManager::processorRemoved (const BaseProcessor* processor)
{
    if (processor == nullptr)
        return;

    // Whichever way it was bound (a slot, a legacy run elsewhere while its
    // stored slot names a slot, a slot index changed since), nothing may stay
    // bound to the parameters of a processor that is about to go.
    const juce::ScopeGuard unbindTheRest { [this, processor] { unbindParametersOf (*processor); } };

    const auto& params = processor->getParameters();
    const auto numParams = params.size();

    if (const auto slot = processor->getForwardingParamsSlotIndex(); isValidSlot (slot))
    {
        slotsUsed[(size_t) slot] = false;
        unbindParameterRange (slotSize * slot, slotSize * slot + numParams);
        return;
    }

    // Bound by the legacy scheme, or never bound: find where its first parameter went.
    if (numParams <= 0)
        return;

    const auto* firstParam = dynamic_cast<const juce::RangedAudioParameter*> (params[0]);
    if (firstParam == nullptr)
        return;

    int runStart = -1;
    for (int i = 0; i < numForwardedParameters; ++i)
    {
        if (forwardedParams[(size_t) i]->getForwardedParameter() == firstParam)
        {
            runStart = i;
            break;
        }
    }

    if (runStart < 0)
        return;

    const auto runEnd = runStart + numParams;
    unbindParameterRange (runStart, runEnd);

    const auto lastSlot = juce::jmin (runEnd / slotSize, numSlots - 1);
    for (int slot = runStart / slotSize; slot <= lastSlot; ++slot)
    {
        auto slotIsEmpty = true;
        for (int i = slotSize * slot; i < slotSize * (slot + 1); ++i)
            slotIsEmpty = slotIsEmpty && forwardedParams[(size_t) i]->getForwardedParameter() == nullptr;

        if (slotIsEmpty)
            slotsUsed[(size_t) slot] = false;
    }
}

//==============================================================================
void ParamForwardManager::unbindAllParameters()
{
    for (auto* forwarding : forwardedParams)
        forwarding->setForwardedParameter (nullptr, {});

    notifyHostUnlessDeferred();
}

void ParamForwardManager::unbindParametersOf (const BaseProcessor& processor)
{
    const auto& params = processor.getParameters();
    auto changed = false;
    for (auto* forwarding : forwardedParams)
    {
        if (auto* bound = forwarding->getForwardedParameter(); bound != nullptr && params.contains (bound))
        {
            forwarding->setForwardedParameter (nullptr, {});
            changed = true;
        }
    }

    if (changed)
        notifyHostUnlessDeferred();
}

void ParamForwardManager::unbindParameterRange (int start, int end)
{
    const auto first = juce::jmax (0, start);
    const auto last = juce::jmin (numForwardedParameters, end);
    for (int i = first; i < last; ++i)
        forwardedParams[(size_t) i]->setForwardedParameter (nullptr, {});

    notifyHostUnlessDeferred();
}
