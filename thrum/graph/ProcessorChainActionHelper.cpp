/*
 * Turns a pick from the store's menus into a short run of processor and cable actions that undo as
 * one step. Each edit checks its arguments, begins a transaction, then sends its actions one by
 * one through perform, which hands them to the undo manager or runs them directly. A processor
 * goes in before cables are attached to it, and its cables are removed before it goes out. Undo
 * plays the actions backwards, so a processor is back in the graph before its cables return.
 */
#include "ProcessorChainActionHelper.h"

#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorStore.h>

ProcessorChainActionHelper::ProcessorChainActionHelper (ProcessorChain& procChain, juce::UndoManager* undoManager)
    : chain (procChain),
      um (undoManager)
{
    auto& store = chain.getProcStore();
    // The lambdas capture a bare this, so the helper must stay alive at the same address while
    // they are installed.
    store.addProcessorCallback = [this] (std::unique_ptr<BaseProcessor> newProc)
    { addProcessor (std::move (newProc)); };
    store.replaceProcessorCallback = [this] (std::unique_ptr<BaseProcessor> newProc, BaseProcessor* procToReplace)
    { replaceProcessor (std::move (newProc), procToReplace); };
    store.addProcessorFromCableClickCallback = [this] (std::unique_ptr<BaseProcessor> newProc, const ConnectionInfo& connection)
    { addProcessorFromCableClick (std::move (newProc), connection); };
}

ProcessorChainActionHelper::~ProcessorChainActionHelper()
{
    // The store outlives the chain; its callbacks must not reach a helper that is gone.
    auto& store = chain.getProcStore();
    store.addProcessorCallback = nullptr;
    store.replaceProcessorCallback = nullptr;
    store.addProcessorFromCableClickCallback = nullptr;
}

bool ProcessorChainActionHelper::perform (juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action)
{
    if (action == nullptr)
        return false;

    // UndoManager::perform takes ownership of the raw pointer and deletes the action itself when
    // it fails, hence release().
    if (undoManager != nullptr)
        return undoManager->perform (action.release());

    // The action dies on return; if it still holds a processor it took out, its destructor passes
    // that to the chain's retired processors.
    return action->perform();
}

// Later actions join this transaction until the next call, so only whole edits call it; calling it
// from addCable would split one edit into several undo steps.
void ProcessorChainActionHelper::beginTransaction()
{
    if (um != nullptr)
        um->beginNewTransaction();
}

void ProcessorChainActionHelper::addCable (const ConnectionInfo& connection)
{
    // The result is dropped: a cable the chain refuses is left out and the rest of the edit goes
    // on.
    perform (std::make_unique<AddOrRemoveConnection> (chain, ConnectionInfo { connection }));
}

void ProcessorChainActionHelper::removeCable (const ConnectionInfo& connection)
{
    perform (std::make_unique<AddOrRemoveConnection> (chain, ConnectionInfo { connection }, true));
}

//==============================================================================
void ProcessorChainActionHelper::addProcessor (std::unique_ptr<BaseProcessor> newProc)
{
    if (newProc == nullptr)
        return;

    beginTransaction();
    perform (std::make_unique<AddOrRemoveProcessor> (chain, std::move (newProc)));
}

void ProcessorChainActionHelper::replaceProcessor (std::unique_ptr<BaseProcessor> newProc, BaseProcessor* procToReplace)
{
    if (procToReplace == nullptr)
        return;

    if (newProc == nullptr)
    {
        replaceWithNothing (procToReplace);
        return;
    }

    // Every cable of the old processor moves to the same port number of the new one.
    if (newProc->getNumInputs() < procToReplace->getNumInputs() || newProc->getNumOutputs() < procToReplace->getNumOutputs())
    {
        // Refused before beginTransaction, so graph and history stay untouched. If the old
        // processor had two outputs and the new one only one, a cable on port 1 would have nowhere
        // to go.
        juce::Logger::writeToLog ("Cannot replace " + procToReplace->getName() + " with " + newProc->getName()
                                  + ": it has fewer ports");
        return;
    }

    beginTransaction();

    // Taken before the move empties newProc. It may be used for cables only once the add has
    // succeeded, so a failure returns before any cable is touched.
    auto* replacement = newProc.get();
    replacement->setPosition (procToReplace->getPosition());
    if (! perform (std::make_unique<AddOrRemoveProcessor> (chain, std::move (newProc))))
        return;

    // Cables into the old processor now end at the new one.
    const auto retargetCablesInto = [this, procToReplace, replacement] (BaseProcessor& source)
    {
        for (int port = 0; port < source.getNumOutputs(); ++port)
        {
            const auto cables = source.getOutputConnections (port); // a copy: the list changes below
            for (auto cable = cables.rbegin(); cable != cables.rend(); ++cable)
            {
                if (cable->endProc != procToReplace)
                    continue;

                removeCable (*cable);
                addCable ({ cable->startProc, cable->startPort, replacement, cable->endPort });
            }
        }
    };

    std::vector<BaseProcessor*> sources;
    for (const auto& processor : chain.getProcessors())
        if (processor.get() != procToReplace)
            sources.push_back (processor.get());
    // The input processor is not in the chain's processor list, so it has to be added separately.
    sources.push_back (&chain.getInputProcessor());
    for (auto* source : sources)
        retargetCablesInto (*source);

    // Cables out of the old processor now leave the new one (in reverse order per port).
    for (int port = 0; port < procToReplace->getNumOutputs(); ++port)
    {
        // A cable from old port 1 to X port 0 becomes new port 1 to X port 0; the port check above
        // guarantees that the port exists.
        const auto cables = procToReplace->getOutputConnections (port);
        for (auto cable = cables.rbegin(); cable != cables.rend(); ++cable)
        {
            removeCable (*cable);
            addCable ({ replacement, cable->startPort, cable->endProc, cable->endPort });
        }
    }

    perform (std::make_unique<AddOrRemoveProcessor> (chain, procToReplace));
}

void ProcessorChainActionHelper::replaceWithNothing (BaseProcessor* procToReplace)
{
    beginTransaction();

    // The cables into the processor, in search order: the input processor
    // first, then the board's processors in list order.
    std::vector<BaseProcessor*> sources { &chain.getInputProcessor() };
    for (const auto& processor : chain.getProcessors())
        if (processor.get() != procToReplace)
            sources.push_back (processor.get());

    // Gathered completely before anything is removed: the loop below walks the live cable lists by
    // reference, and a removal there would invalidate its iterators.
    std::vector<ConnectionInfo> incoming;
    for (auto* source : sources)
        for (int port = 0; port < source->getNumOutputs(); ++port)
        {
            const auto& cables = source->getOutputConnections (port);
            for (auto cable = cables.rbegin(); cable != cables.rend(); ++cable)
                if (cable->endProc == procToReplace)
                    incoming.push_back (*cable);
        }

    // The first of them becomes the bridge; the others go.
    BaseProcessor* bridgeSource = nullptr;
    auto bridgePort = 0;
    if (! incoming.empty())
    {
        // Each port is searched from its newest list position back, so if the input processor's
        // port 0 lists cables c0 and c1 into this processor, c1 is the bridge.
        bridgeSource = incoming.front().startProc;
        bridgePort = incoming.front().startPort;
    }
    for (const auto& cable : incoming)
        removeCable (cable);

    for (int port = 0; port < procToReplace->getNumOutputs(); ++port)
    {
        // With A:0 as the bridge and Q:1 also feeding the processor, a cable from it to R:2
        // becomes A:0 to R:2, and Q feeds nothing here any more. Without incoming cables the
        // outgoing ones are only removed.
        const auto cables = procToReplace->getOutputConnections (port);
        for (auto cable = cables.rbegin(); cable != cables.rend(); ++cable)
        {
            removeCable (*cable);
            if (bridgeSource != nullptr)
                addCable ({ bridgeSource, bridgePort, cable->endProc, cable->endPort });
        }
    }

    perform (std::make_unique<AddOrRemoveProcessor> (chain, procToReplace));
}

void ProcessorChainActionHelper::addProcessorFromCableClick (std::unique_ptr<BaseProcessor> newProc, const ConnectionInfo& connection)
{
    if (newProc == nullptr)
        return;

    beginTransaction();

    // Copied first: the clicked cable may be the very list entry removed here.
    const auto cable = connection;
    auto* inserted = newProc.get();
    removeCable (cable);
    if (! perform (std::make_unique<AddOrRemoveProcessor> (chain, std::move (newProc))))
        return;

    // A cable A:1 to B:2 becomes A:1 to inserted:0 and inserted:0 to B:2. The two are independent:
    // a processor without inputs has the first refused and still gets the second.
    addCable ({ cable.startProc, cable.startPort, inserted, 0 });
    addCable ({ inserted, 0, cable.endProc, cable.endPort });
}
