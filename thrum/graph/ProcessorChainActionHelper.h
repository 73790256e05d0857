#pragma once

#include <thrum/graph/ProcessorTypes.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class BaseProcessor;
class ProcessorChain;

/**
    The composite edits of the store's menus (add, replace, insert into a
    cable), each one undo transaction of AddOrRemoveProcessor and
    AddOrRemoveConnection actions. Installs itself as the store's callbacks.
*/
class ProcessorChainActionHelper
{
public:
    ProcessorChainActionHelper (ProcessorChain& chain, juce::UndoManager* undoManager);

    void addProcessor (std::unique_ptr<BaseProcessor> newProc);
    void replaceProcessor (std::unique_ptr<BaseProcessor> newProc, BaseProcessor* procToReplace);
    void addProcessorFromCableClick (std::unique_ptr<BaseProcessor> newProc, const ConnectionInfo& connection);

    [[nodiscard]] ProcessorChain& getChain() noexcept { return chain; }
    [[nodiscard]] juce::UndoManager* getUndoManager() noexcept { return um; }

private:
    ProcessorChain& chain;
    juce::UndoManager* um;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChainActionHelper)
};
