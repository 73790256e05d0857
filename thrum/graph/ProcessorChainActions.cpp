#include "ProcessorChainActions.h"

#include <thrum/graph/ProcessorChain.h>

namespace
{
/** A missing processor is looked for again after each of these message-loop runs. */
constexpr int processorWaitAttempts = 6;
constexpr int processorWaitSliceMs = 50;

/** The preset's dirty flag as an action finds it; without a preset manager there is nothing to mark. */
bool readDirtyFlag (const ProcessorChain& chain)
{
    const auto* presetManager = chain.getPresetManager();
    return presetManager == nullptr || presetManager->getIsDirty();
}

/**
    An action built on a clean preset makes it dirty when performed and clean
    again when undone; one built on a dirty preset leaves the flag alone.
*/
void updateDirtyFlag (const ProcessorChain& chain, bool wasDirty, bool performing)
{
    if (wasDirty)
        return;

    if (auto* presetManager = chain.getPresetManager())
        presetManager->setIsDirty (performing);
}

/** Gives the message loop a few short runs to deliver the processor; true once it is there. */
template <typename Condition>
bool waitForProcessor (Condition&& isThere)
{
    for (int attempt = 0; attempt < processorWaitAttempts && ! isThere(); ++attempt)
    {
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating(); messageManager != nullptr && messageManager->isThisTheMessageThread())
            messageManager->runDispatchLoopUntil (processorWaitSliceMs);
        else
            juce::Thread::sleep (processorWaitSliceMs);
    }
    return isThere();
}
} // namespace

//==============================================================================
AddOrRemoveProcessor::AddOrRemoveProcessor (ProcessorChain& procChain, std::unique_ptr<BaseProcessor> newProcessor)
    : chain (procChain),
      retiredProcessors (procChain.getRetiredProcessors()),
      actionProcessor (std::move (newProcessor)),
      isRemoving (false),
      wasDirty (readDirtyFlag (procChain))
{
}

AddOrRemoveProcessor::AddOrRemoveProcessor (ProcessorChain& procChain, BaseProcessor* processorToRemove)
    : chain (procChain),
      retiredProcessors (procChain.getRetiredProcessors()),
      processor (processorToRemove),
      isRemoving (true),
      wasDirty (readDirtyFlag (procChain))
{
}

AddOrRemoveProcessor::~AddOrRemoveProcessor()
{
    // Not deleted here: the history may be dropping this action from inside
    // a call that the held processor's own parameter tree is making. Once the
    // chain is gone nothing of it runs any more, and it goes at once.
    if (actionProcessor != nullptr)
        if (const auto retired = retiredProcessors.lock())
            retired->retire (std::move (actionProcessor));
}

bool AddOrRemoveProcessor::takeOut()
{
    if (! waitForProcessor ([this] { return processor != nullptr; }))
        return false;

    chain.removeProcessor (processor, actionProcessor);
    return true;
}

bool AddOrRemoveProcessor::putBack()
{
    if (! waitForProcessor ([this] { return actionProcessor != nullptr; }))
        return false;

    processor = actionProcessor.get();
    chain.addProcessor (std::move (actionProcessor));
    return true;
}

bool AddOrRemoveProcessor::perform()
{
    if (! (isRemoving ? takeOut() : putBack()))
        return false;

    updateDirtyFlag (chain, wasDirty, true);
    return true;
}

bool AddOrRemoveProcessor::undo()
{
    if (! (isRemoving ? putBack() : takeOut()))
        return false;

    updateDirtyFlag (chain, wasDirty, false);
    return true;
}

//==============================================================================
AddOrRemoveConnection::AddOrRemoveConnection (ProcessorChain& procChain, ConnectionInfo&& connection, bool removing)
    : chain (procChain),
      info (connection),
      isRemoving (removing),
      wasDirty (readDirtyFlag (procChain))
{
}

bool AddOrRemoveConnection::perform()
{
    if (isRemoving)
    {
        chain.removeConnection (info);
    }
    else if (! chain.addConnection (info))
    {
        // A refused cable (no such port, or one that would close a loop)
        // changes nothing, so there is nothing to record or to undo.
        return false;
    }

    updateDirtyFlag (chain, wasDirty, true);
    return true;
}

bool AddOrRemoveConnection::undo()
{
    if (isRemoving)
        chain.addConnection (info); // it was in the graph when this action removed it
    else
        chain.removeConnection (info);

    updateDirtyFlag (chain, wasDirty, false);
    return true;
}
