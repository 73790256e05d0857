#pragma once

#include <thrum/core/Version.h>

#include <juce_data_structures/juce_data_structures.h>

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
*/
class ProcessorChainStateHelper
{
public:
    ProcessorChainStateHelper (ProcessorChain& chain, juce::UndoManager* undoManager);

    /** A new "proc_chain" element; presets leave out the forwarding slot indices. */
    std::unique_ptr<juce::XmlElement> saveChainState (bool leaveOutForwardingSlot = false);

    /**
        Rebuilds the graph from a "proc_chain" element (null: nothing happens).
        The completion event, when given, is signalled when the rebuild has
        finished; it is shared so that a caller who stopped waiting may let go.
    */
    void loadChainState (const juce::XmlElement* xml,
                         const ferrox::Version& stateVersion,
                         bool loadingPreset,
                         std::shared_ptr<juce::WaitableEvent> onFinished = nullptr,
                         ParamForwardManager* forwardManager = nullptr);

private:
    ProcessorChain& chain;
    juce::UndoManager* um;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChainStateHelper)
};
