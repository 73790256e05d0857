#pragma once

#include <thrum/graph/ProcessorTypes.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class BaseProcessor;
class ProcessorChain;
class RetiredProcessors;

/**
    The one undoable way to put a processor into the graph or take it out.
    While the processor is out of the graph, this action owns it.

    Performed through the plug-in's juce::UndoManager on the message thread.
    An action built while the current preset was clean marks it dirty when
    performed and clean again when undone; one built on a dirty preset (or
    without a preset manager) leaves the flag alone. A missing processor is
    waited for over six 50 ms message-loop runs; then perform or undo returns
    false and changes nothing.
*/
class AddOrRemoveProcessor : public juce::UndoableAction
{
public:
    /** Adds the given processor. */
    AddOrRemoveProcessor (ProcessorChain& chain, std::unique_ptr<BaseProcessor> newProcessor);

    /** Removes a processor that is in the graph. */
    AddOrRemoveProcessor (ProcessorChain& chain, BaseProcessor* processorToRemove);

    ~AddOrRemoveProcessor() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 100; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    bool takeOut();
    bool putBack();

    ProcessorChain& chain;
    std::weak_ptr<RetiredProcessors> retiredProcessors;
    std::unique_ptr<BaseProcessor> actionProcessor;
    BaseProcessor* processor = nullptr;
    const bool isRemoving;
    const bool wasDirty;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddOrRemoveProcessor)
};

/**
    The one undoable way to add or remove a cable, with the same dirty-flag
    rule as AddOrRemoveProcessor. Adding a cable that the chain refuses (a
    port that does not exist, a cable into its own processor or one closing a
    loop) returns false from perform, so it is never recorded.
*/
class AddOrRemoveConnection : public juce::UndoableAction
{
public:
    AddOrRemoveConnection (ProcessorChain& chain, ConnectionInfo&& info, bool isRemoving = false);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    ProcessorChain& chain;
    const ConnectionInfo info;
    const bool isRemoving;
    const bool wasDirty;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddOrRemoveConnection)
};
