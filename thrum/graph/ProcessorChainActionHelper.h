#pragma once

#include <thrum/graph/ProcessorTypes.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class BaseProcessor;
class ProcessorChain;

/**
    The composite edits of the store's menus (add, replace, insert into a
    cable), each one undo transaction of AddOrRemoveProcessor and
    AddOrRemoveConnection actions. The chain owns it; its constructor installs
    the three store callbacks, and its destructor empties them again.

    The board builds its own edits (cable drags, deleting processors) from the
    same two actions, reaching the chain and the undo manager through here.
    Message thread only.
*/
class ProcessorChainActionHelper
{
public:
    ProcessorChainActionHelper (ProcessorChain& chain, juce::UndoManager* undoManager);
    ~ProcessorChainActionHelper();

    /** One transaction adding the processor; an empty pointer does nothing. */
    void addProcessor (std::unique_ptr<BaseProcessor> newProc);

    /**
        One transaction replacing procToReplace by newProc, which takes its
        editor position and its cables on the same port numbers (a new
        processor with fewer inputs or outputs is refused). With an empty
        newProc the processor is removed and its first incoming cable's source
        is bridged to everything it fed.
    */
    void replaceProcessor (std::unique_ptr<BaseProcessor> newProc, BaseProcessor* procToReplace);

    /** One transaction putting newProc (input 0, output 0) into the cable. */
    void addProcessorFromCableClick (std::unique_ptr<BaseProcessor> newProc, const ConnectionInfo& connection);

    [[nodiscard]] ProcessorChain& getChain() noexcept { return chain; }
    [[nodiscard]] juce::UndoManager* getUndoManager() noexcept { return um; }

    /**
        Performs the action through the undo manager, which records it in the
        current transaction when it succeeds; without an undo manager the
        action runs once and is discarded. Returns whether it was performed.
    */
    static bool perform (juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action);

private:
    bool perform (std::unique_ptr<juce::UndoableAction> action) { return perform (um, std::move (action)); }
    void beginTransaction();
    void addCable (const ConnectionInfo& connection);
    void removeCable (const ConnectionInfo& connection);
    void replaceWithNothing (BaseProcessor* procToReplace);

    ProcessorChain& chain;
    juce::UndoManager* um;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChainActionHelper)
};
