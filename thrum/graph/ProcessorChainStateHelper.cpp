#include "ProcessorChainStateHelper.h"

#include <thrum/graph/ParamForwardManager.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainActionHelper.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorStore.h>
#include <thrum/core/state/NumberText.h>

#include <optional>

const juce::Identifier ProcessorChainStateHelper::procChainTag { "proc_chain" };

namespace
{
const juce::Identifier forwardingSlotAttribute { "forwarding_params_slot_index" };
const juce::String portTagPrefix { "port_" };
const juce::String connectionPrefix { "connection_" };
const juce::String connectionEndPrefix { "connection_end_" };

/** Start key of the input processor's cables. */
constexpr int inputProcessorKey = -1;

/** Display names hold blanks, which an XML tag cannot. */
juce::String toTagName (const juce::String& processorName) { return processorName.replaceCharacter (' ', '_'); }
juce::String fromTagName (const juce::String& tagName) { return tagName.replaceCharacter ('_', ' '); }

/** Signals the event when the load is over, however it ends; the shared event outlives any caller that stopped waiting. */
struct CompletionSignal
{
    explicit CompletionSignal (std::shared_ptr<juce::WaitableEvent> eventToSignal) : event (std::move (eventToSignal)) {}
    ~CompletionSignal()
    {
        if (event != nullptr)
            event->signal();
    }

    std::shared_ptr<juce::WaitableEvent> event;
};
} // namespace

ProcessorChainStateHelper::ProcessorChainStateHelper (ProcessorChain& procChain, juce::UndoManager* undoManager)
    : chain (procChain),
      um (undoManager)
{
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ProcessorChainStateHelper::saveChainState (bool leaveOutForwardingSlot)
{
    auto xml = std::make_unique<juce::XmlElement> (procChainTag);

    // The host may ask for the state on any thread while the message thread
    // edits the graph: the lists must not change under this walk.
    const juce::ScopedLock structure (chain.getStructureLock());
    for (const auto& processor : chain.getProcessors())
        xml->addChildElement (saveProcessorState (*processor, leaveOutForwardingSlot).release());
    xml->addChildElement (saveProcessorState (chain.getInputProcessor(), leaveOutForwardingSlot).release());
    xml->addChildElement (saveProcessorState (chain.getOutputProcessor(), leaveOutForwardingSlot).release());

    return xml;
}

std::unique_ptr<juce::XmlElement> ProcessorChainStateHelper::saveProcessorState (BaseProcessor& processor, bool leaveOutForwardingSlot) const
{
    auto element = std::make_unique<juce::XmlElement> (toTagName (processor.getName()));

    auto state = processor.toXML();
    if (leaveOutForwardingSlot)
        state->removeAttribute (forwardingSlotAttribute);
    element->addChildElement (state.release());

    const auto& procs = chain.getProcessors();
    for (int port = 0; port < processor.getNumOutputs(); ++port)
    {
        const auto& cables = processor.getOutputConnections (port);
        if (cables.empty())
            continue;

        auto* portElement = element->createNewChildElement (portTagPrefix + juce::String (port));
        for (size_t k = 0; k < cables.size(); ++k)
        {
            const auto endProcessor = std::find_if (procs.begin(), procs.end(), [&cables, k] (const auto& p)
                                                    { return p.get() == cables[k].endProc; });
            const auto endIndex = endProcessor != procs.end() ? (int) std::distance (procs.begin(), endProcessor) : -1;

            portElement->setAttribute (connectionPrefix + juce::String ((int) k), endIndex);
            portElement->setAttribute (connectionEndPrefix + juce::String ((int) k), cables[k].endPort);
        }
    }

    return element;
}

//==============================================================================
void ProcessorChainStateHelper::loadChainState (const juce::XmlElement* xml,
                                                const ferrox::Version& stateVersion,
                                                bool loadingPreset,
                                                std::shared_ptr<juce::WaitableEvent> onFinished,
                                                ParamForwardManager* forwardManager)
{
    if (xml == nullptr)
        return;

    auto xmlCopy = std::make_unique<juce::XmlElement> (*xml);

    // A thread that holds the message-manager lock keeps the message thread
    // still: posting there would leave the graph to a thread that cannot run.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        const CompletionSignal completion { std::move (onFinished) };
        loadChainStateNow (*xmlCopy, stateVersion, loadingPreset, forwardManager);
        return;
    }

    // Posted on the growing path of the queue: a load must never be dropped
    // because parameter changes filled the queue. The closure keeps the event
    // alive, so it may still signal after the caller has given up waiting.
    const auto posted = chain.getMainThreadAction().call (
        [this, xmlCopy = std::move (xmlCopy), stateVersion, loadingPreset, onFinished, forwardManager]
        {
            const CompletionSignal completion { onFinished };
            loadChainStateNow (*xmlCopy, stateVersion, loadingPreset, forwardManager);
        },
        false);

    if (! posted)
        juce::Logger::writeToLog ("Unable to post the processor chain state to the message thread: the graph was not loaded");
}

void ProcessorChainStateHelper::loadChainStateNow (const juce::XmlElement& xml,
                                                   const ferrox::Version& stateVersion,
                                                   bool loadingPreset,
                                                   ParamForwardManager* forwardManager)
{
    const ForwardingLoadScope<ParamForwardManager> forwarding { forwardManager, chain.getParamForwardManager(), stateVersion };

    // A preset load joins the transaction its caller has begun.
    if (! loadingPreset && um != nullptr)
        um->beginNewTransaction();

    clearGraph();

    PendingCables pendingCables;
    std::map<int, BaseProcessor*> created; // by element position; skipped elements have none
    auto& inputProcessor = chain.getInputProcessor();
    auto& outputProcessor = chain.getOutputProcessor();

    auto position = 0;
    for (const auto* child : xml.getChildIterator())
    {
        const auto name = fromTagName (child->getTagName());
        if (name == inputProcessor.getName())
        {
            loadProcessorState (*child, inputProcessor, ! loadingPreset, inputProcessorKey, stateVersion, pendingCables);
            continue;
        }

        if (name == outputProcessor.getName())
        {
            loadProcessorState (*child, outputProcessor, ! loadingPreset, inputProcessorKey, stateVersion, pendingCables);
            continue;
        }

        const auto thisPosition = position++;
        auto processor = chain.getProcStore().createProcByName (name);
        if (processor == nullptr)
            continue; // unknown to the registry: skipped with every cable that touches it

        auto* newProcessor = processor.get();
        loadProcessorState (*child, *newProcessor, true, thisPosition, stateVersion, pendingCables);
        if (ProcessorChainActionHelper::perform (um, std::make_unique<AddOrRemoveProcessor> (chain, std::move (processor))))
            created[thisPosition] = newProcessor;
    }

    const auto findCreated = [&created] (int key) -> BaseProcessor*
    {
        const auto match = created.find (key);
        return match != created.end() ? match->second : nullptr;
    };

    for (const auto& [startKey, ports] : pendingCables)
    {
        auto* start = startKey == inputProcessorKey ? &inputProcessor : findCreated (startKey);
        if (start == nullptr)
            continue;

        for (const auto& [port, pairs] : ports)
        {
            if (! juce::isPositiveAndBelow (port, start->getNumOutputs()))
                continue;

            for (const auto& [endIndex, endPort] : pairs)
            {
                auto* end = endIndex < 0 ? &outputProcessor : findCreated (endIndex);
                if (end == nullptr || end == start || ! juce::isPositiveAndBelow (endPort, end->getNumInputs()))
                    continue;

                // The chain itself refuses a cable that would close a loop, and logs it.
                ProcessorChainActionHelper::perform (um, std::make_unique<AddOrRemoveConnection> (chain, ConnectionInfo { start, port, end, endPort }));
            }
        }
    }

    chain.refreshConnections();
}

void ProcessorChainStateHelper::clearGraph()
{
    const auto removeCablesOf = [this] (BaseProcessor& processor)
    {
        for (int port = 0; port < processor.getNumOutputs(); ++port)
        {
            while (processor.getNumOutputConnections (port) > 0)
            {
                const auto cable = processor.getOutputConnections (port).back();
                const auto numBefore = processor.getNumOutputConnections (port);
                ProcessorChainActionHelper::perform (um, std::make_unique<AddOrRemoveConnection> (chain, ConnectionInfo { cable }, true));
                if (processor.getNumOutputConnections (port) >= numBefore)
                    chain.removeConnection (cable); // refused: the graph is cleared all the same
            }
        }
    };

    // A copy of the list: it is only read here, while the actions change it.
    std::vector<BaseProcessor*> processors;
    for (const auto& processor : chain.getProcessors())
        processors.push_back (processor.get());
    for (auto* processor : processors)
        removeCablesOf (*processor);
    removeCablesOf (chain.getInputProcessor());

    while (! chain.getProcessors().empty())
    {
        const auto numBefore = chain.getProcessors().size();
        ProcessorChainActionHelper::perform (um, std::make_unique<AddOrRemoveProcessor> (chain, chain.getProcessors().back().get()));
        if (chain.getProcessors().size() >= numBefore)
        {
            // Refused by the undo manager: taken out without undo.
            std::unique_ptr<BaseProcessor> removed;
            chain.removeProcessor (chain.getProcessors().back().get(), removed);
        }
    }
}

void ProcessorChainStateHelper::loadProcessorState (const juce::XmlElement& element,
                                                    BaseProcessor& processor,
                                                    bool loadFullState,
                                                    int startKey,
                                                    const ferrox::Version& stateVersion,
                                                    PendingCables& pendingCables)
{
    if (const auto* state = element.getFirstChildElement())
    {
        // The input and output processors are in the graph while they load:
        // a save on another thread must not read their state half-written.
        std::optional<juce::ScopedLock> structure;
        if (&processor == &chain.getInputProcessor() || &processor == &chain.getOutputProcessor())
            structure.emplace (chain.getStructureLock());

        if (loadFullState)
        {
            processor.fromXML (state, stateVersion, true);

            // Only the slots that exist can be held; anything else is a new processor's "none".
            const auto slot = processor.getForwardingParamsSlotIndex();
            if (! juce::isPositiveAndBelow (slot, ParamForwardManager::numSlots))
                processor.setForwardingParamsSlotIndex (-1);
        }
        else
        {
            processor.loadPositionFromXML (state);
        }
    }

    if (&processor == &chain.getOutputProcessor())
        return;

    std::map<int, std::vector<std::pair<int, int>>> ports;
    for (int port = 0; port < processor.getNumOutputs(); ++port)
    {
        const auto* portElement = element.getChildByName (portTagPrefix + juce::String (port));
        if (portElement == nullptr)
            continue;

        // Only complete pairs of attributes are read.
        const auto numCables = portElement->getNumAttributes() / 2;
        auto& pairs = ports[port];
        for (int k = 0; k < numCables; ++k)
            pairs.emplace_back (ferrox::readIntAttribute (*portElement, connectionPrefix + juce::String (k), 0),
                                ferrox::readIntAttribute (*portElement, connectionEndPrefix + juce::String (k), 0));
    }

    pendingCables.try_emplace (startKey, std::move (ports));
}
