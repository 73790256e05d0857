#pragma once

#include <thrum/core/Version.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <vector>

class BaseProcessor;
class ProcessorChain;
class ParamForwardManager;

/**
    Writes the graph as the element "proc_chain" and rebuilds the graph from
    it. Every change of a load is an undo action, so a preset load undoes in
    one step. Loads run on the message thread; from another thread the load
    is posted to the chain's main-thread action.

    A stored graph comes from outside the program: processors the registry
    does not know are skipped with their cables, and cables naming a port the
    processors do not have, a processor that is not there, their own start
    processor, or closing a loop are dropped, so the audio thread's walk only
    ever sees an acyclic graph. A stored forwarding slot outside the slots
    that exist reads as none.
*/
class ProcessorChainStateHelper
{
public:
    ProcessorChainStateHelper (ProcessorChain& chain, juce::UndoManager* undoManager);

    /**
        A new "proc_chain" element; presets leave out the forwarding slot
        indices. Any thread: the graph's structure lock keeps message-thread
        edits out while the element is written.
    */
    std::unique_ptr<juce::XmlElement> saveChainState (bool leaveOutForwardingSlot = false);

    /**
        Rebuilds the graph from a "proc_chain" element (null: nothing happens
        and the event is not signalled). On the message thread, or on a
        thread holding the message-manager lock, the graph is rebuilt before
        this returns; from any other thread a copy of the
        element is posted to the message thread, and the completion event,
        when given, is signalled once the rebuild has finished. The event is
        shared, so a caller that stopped waiting may let go of it.

        forwardManager is given only for project states: while a state
        written by 1.2.1 or earlier loads, it binds the new processors by the
        legacy scheme.
    */
    void loadChainState (const juce::XmlElement* xml,
                         const ferrox::Version& stateVersion,
                         bool loadingPreset,
                         std::shared_ptr<juce::WaitableEvent> onFinished = nullptr,
                         ParamForwardManager* forwardManager = nullptr);

    /**
        The loader's body: message thread only (or a thread holding the
        message-manager lock), or the constructing thread while no other
        thread can reach the graph yet.
    */
    void loadChainStateNow (const juce::XmlElement& xml,
                            const ferrox::Version& stateVersion,
                            bool loadingPreset,
                            ParamForwardManager* forwardManager);

    /** The element name of the graph, "proc_chain". */
    static const juce::Identifier procChainTag;

    /** States written by this version or earlier bind forwarding parameters by the legacy scheme. */
    static constexpr ferrox::Version lastLegacyForwardingVersion { 1, 2, 1 };

    /**
        The forwarding manager's flags for the length of a load: the chain's
        manager holds back its host notifications (and notifies once at the
        end, unless an outer deferral still holds them), and the given
        manager allocates by the legacy scheme while a legacy state loads.
        Both flags are put back however the load ends.
    */
    template <typename Manager>
    class ForwardingLoadScope
    {
    public:
        ForwardingLoadScope (Manager* givenManager, Manager* chainManager, const ferrox::Version& stateVersion)
            : legacyManager (givenManager != nullptr && stateVersion <= lastLegacyForwardingVersion ? givenManager : nullptr),
              deferringManager (chainManager)
        {
            if (legacyManager != nullptr)
                legacyManager->useLegacyAllocation = true;

            if (deferringManager != nullptr)
            {
                wasDeferring = deferringManager->deferHostNotifications;
                deferringManager->deferHostNotifications = true;
            }
        }

        ~ForwardingLoadScope()
        {
            if (deferringManager != nullptr)
            {
                deferringManager->deferHostNotifications = wasDeferring;
                if (! wasDeferring)
                    deferringManager->notifyHostParameterInfoChanged();
            }

            if (legacyManager != nullptr)
                legacyManager->useLegacyAllocation = false;
        }

    private:
        Manager* const legacyManager;
        Manager* const deferringManager;
        bool wasDeferring = false;

        JUCE_DECLARE_NON_COPYABLE (ForwardingLoadScope)
    };

private:
    /** Start key (-1 for the input processor) to output port to the stored (end index, end port) pairs. */
    using PendingCables = std::map<int, std::map<int, std::vector<std::pair<int, int>>>>;

    std::unique_ptr<juce::XmlElement> saveProcessorState (BaseProcessor& processor, bool leaveOutForwardingSlot) const;
    void loadProcessorState (const juce::XmlElement& element,
                             BaseProcessor& processor,
                             bool loadFullState,
                             int startKey,
                             const ferrox::Version& stateVersion,
                             PendingCables& pendingCables);
    void clearGraph();

    ProcessorChain& chain;
    juce::UndoManager* um;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChainStateHelper)
};
