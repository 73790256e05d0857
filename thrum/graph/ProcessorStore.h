#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <functional>
#include <map>
#include <memory>

/** One processor type of the registry: how to make it, and what the board's menus need to know. */
struct ProcessorStoreEntry
{
    std::function<std::unique_ptr<BaseProcessor> (juce::UndoManager*)> factory;
    ProcessorCategory category = ProcessorCategory::Other;
    int numInputs = 1;
    int numOutputs = 1;
};

/** Every processor type under its display name, walked in the names' code-point order. */
using ProcessorRegistry = std::map<juce::String, ProcessorStoreEntry>;

/** The factory of one processor class: constructs it with the undo manager. */
template <typename ProcessorType>
std::unique_ptr<BaseProcessor> createProcessor (juce::UndoManager* undoManager)
{
    return std::make_unique<ProcessorType> (undoManager);
}

/**
    Declares a processor class and its factory without the class's header:
    the registry's lists name their classes this way, and each class's own
    unit instantiates its factory with FERROX_PROCESSOR_FACTORY, so a list
    builds without the processors' headers.
*/
#define FERROX_DECLARE_PROCESSOR_FACTORY(ProcessorType) \
    class ProcessorType;                               \
    extern template std::unique_ptr<BaseProcessor> createProcessor<ProcessorType> (juce::UndoManager*)

/** Instantiates a processor class's factory; in the class's own unit, after its definition. */
#define FERROX_PROCESSOR_FACTORY(ProcessorType) \
    template std::unique_ptr<BaseProcessor> createProcessor<ProcessorType> (juce::UndoManager*)

/** A registry entry for one processor class: one line per type in the registry's list. */
template <typename ProcessorType>
ProcessorStoreEntry makeStoreEntry (ProcessorCategory category, int numInputs, int numOutputs)
{
    return { &createProcessor<ProcessorType>, category, numInputs, numOutputs };
}

/** Sub-menu title of a category: "Drive", "Tone", "Modulation", "Utility" or "Other". */
juce::String getCategoryName (ProcessorCategory category);

/**
    Where processors are made: by display name (when a saved graph is
    rebuilt), and from the board's add, insert-into-cable and replace menus.
    What the user picks in a menu goes to the graph through the three
    callbacks the graph installs; the store itself never changes the graph.

    The registry is one immutable process-wide table; each plug-in instance
    has its own store holding the instance's undo manager and callbacks.
    Message thread only.
*/
class ProcessorStore
{
public:
    ProcessorStore (juce::UndoManager* undoManager, const ProcessorRegistry& registry);
    ~ProcessorStore();

    /** A new processor of the type with exactly this display name, or null when there is none. */
    [[nodiscard]] std::unique_ptr<BaseProcessor> createProcByName (const juce::String& name) const;

    /** The types with the same port counts as the processor, led by "Nothing" for a one-in, one-out processor. */
    void createProcReplaceList (juce::PopupMenu& menu, int& menuID, BaseProcessor* procToReplace) const;

    /** The one-in, one-out types, to insert into the clicked cable. */
    void createProcFromCableClickList (juce::PopupMenu& menu, int& menuID, ConnectionInfo* connection) const;

    [[nodiscard]] const ProcessorRegistry& getRegistry() const noexcept { return registry; }
    [[nodiscard]] juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    std::function<void (std::unique_ptr<BaseProcessor>)> addProcessorCallback;
    std::function<void (std::unique_ptr<BaseProcessor>, BaseProcessor*)> replaceProcessorCallback;
    std::function<void (std::unique_ptr<BaseProcessor>, const ConnectionInfo&)> addProcessorFromCableClickCallback;

private:
    juce::UndoManager* undoManager;
    const ProcessorRegistry& registry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorStore)
};

/**
    The common builder of the store's menus: one sub-menu per category (only
    those with an enabled item), items numbered on from menuID in display
    order. Picking an item makes the processor and hands it to the cable,
    replace or add callback, in that order of precedence.
*/
void createProcListFiltered (const ProcessorStore& store,
                             juce::PopupMenu& menu,
                             int& menuID,
                             const std::function<bool (const ProcessorStoreEntry&)>& filter,
                             BaseProcessor* procToReplace,
                             ConnectionInfo* connection);

/** Every type, for the board's add menu. */
void createProcListUnfiltered (const ProcessorStore& store, juce::PopupMenu& menu, int& menuID);
