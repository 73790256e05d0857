/*
 * Builds the parameter layout and the name-to-data map for impulse responses, and hands a chosen
 * index over to the message thread. Off that thread the index waits in a single atomic slot, where
 * -1 means empty, so a newer choice replaces an older one.
 */
#include "IRProcessorCommon.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/graph/BaseProcessor.h>

#include <BinaryData.h>

namespace ferrox::tone
{
ParameterList createIRProcessorLayout (const juce::StringArray& irNames)
{
    ParameterList params;
    createOnOffParameter (params, true);
    params.push_back (makeIRParameter ("ir", irNames, 0));
    ferrox::ParamUtils::createGainDBParameter (params, juce::ParameterID { "gain", 0 }, "Gain", -18.0f, 18.0f, 0.0f, -1000.0f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 1.0f);
    return params;
}

EmbeddedIRMap findEmbeddedIRs (const juce::StringArray& irNames)
{
    EmbeddedIRMap irs;
    for (const auto& name : irNames)
    {
        int numBytes = 0;
        const auto* data = BinaryData::getNamedResource ((name.replaceCharacter (' ', '_') + "_wav").toRawUTF8(), numBytes);
        jassert (data != nullptr);
        irs[name] = { data, (size_t) numBytes };
    }
    return irs;
}
MessageThreadChoice::MessageThreadChoice (std::function<void (int)> actOnChoice)
    : act (std::move (actOnChoice))
{
}

void MessageThreadChoice::choose (int index)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        forget(); // older than this choice
        act (index);
        return;
    }

    // When the queue is full, the calls already in it read the newest choice.
    pending.store (index);
    // The index is stored before this call, so the callback finds it.
    deferred.call ([this] { actOnPending(); }, true);
}

void MessageThreadChoice::actOnPending()
{
    // Reading and emptying are one step: if 3 and then 5 are chosen before the first callback
    // runs, it acts on 5 and the second finds -1.
    const auto index = pending.exchange (-1);
    if (index >= 0)
        act (index);
}
} // namespace ferrox::tone
