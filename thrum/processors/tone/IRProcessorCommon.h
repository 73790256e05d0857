#pragma once

#include <thrum/core/DeferredAction.h>
#include <thrum/core/ParamUtils.h>

#include <juce_core/juce_core.h>

#include "ImpulseResponsePath.h"

#include <atomic>
#include <functional>
#include <unordered_map>

namespace ferrox::tone
{
using EmbeddedIRMap = std::unordered_map<juce::String, EmbeddedIR>;

/** The layout of the impulse-response processors: "on_off", "ir" over the names (first by default), "gain" and "mix". */
ParameterList createIRProcessorLayout (const juce::StringArray& irNames);

/** The embedded file of each name, keyed by it: "Toy Mic" is embedded as "Toy_Mic_wav". */
EmbeddedIRMap findEmbeddedIRs (const juce::StringArray& irNames);

/**
    A choice of response that may be made on any thread and is acted on on
    the message thread, where loading a response belongs (it builds it for
    the processing rate): at once when made there; elsewhere (automation,
    perhaps on the audio thread) it is only noted, without locking or
    allocating, and a deferred call acts on the newest choice noted. Its
    owner declares it last, so that it goes first: the deferred calls reach
    the owner's other members.
*/
class MessageThreadChoice
{
public:
    explicit MessageThreadChoice (std::function<void (int)> actOnChoice);

    /** Any thread. */
    void choose (int index);

    /** A newer choice was made another way on the message thread: the one noted, if any, is dropped. */
    void forget() noexcept { pending.store (-1); }

private:
    void actOnPending();

    std::function<void (int)> act;
    std::atomic<int> pending { -1 };
    ferrox::DeferredAction deferred { 16 };
};
} // namespace ferrox::tone
