/*
 * Makes processors by name and builds the board's add, replace and insert-into-cable menus from
 * one shared registry. The menu functions differ only in their filter and in whether they pass a
 * processor to replace or a cable; createProcListFiltered does the work for them. Building a menu
 * creates no processor: an item's action runs when the item is picked, makes the processor and
 * moves it into a callback. The callbacks must therefore be installed before an item is picked.
 */
#include "ProcessorStore.h"

#include <optional>

juce::String getCategoryName (ProcessorCategory category)
{
    switch (category)
    {
        case ProcessorCategory::Drive: return "Drive";
        case ProcessorCategory::Tone: return "Tone";
        case ProcessorCategory::Modulation: return "Modulation";
        case ProcessorCategory::Utility: return "Utility";
        case ProcessorCategory::Other: return "Other";
    }
    // Only a value outside the enumeration gets here, and its title is empty.
    return {};
}

ProcessorStore::ProcessorStore (juce::UndoManager* um, const ProcessorRegistry& processorRegistry)
    : undoManager (um), registry (processorRegistry)
{
}

ProcessorStore::~ProcessorStore()
{
    addProcessorFromCableClickCallback = nullptr;
    replaceProcessorCallback = nullptr;
    addProcessorCallback = nullptr;
}

std::unique_ptr<BaseProcessor> ProcessorStore::createProcByName (const juce::String& name) const
{
    // The lookup is by exact key, so a name that differs in case finds nothing.
    const auto entry = registry.find (name);
    if (entry == registry.end())
        return {};
    return entry->second.factory (undoManager);
}

void ProcessorStore::createProcReplaceList (juce::PopupMenu& menu, int& menuID, BaseProcessor* procToReplace) const
{
    jassert (procToReplace != nullptr);
    // Equal port counts are the whole test: a two-in, one-out processor is offered only two-in,
    // one-out types, and gets no "Nothing" item.
    createProcListFiltered (
        *this, menu, menuID, [procToReplace] (const ProcessorStoreEntry& entry)
        { return entry.numInputs == procToReplace->getNumInputs() && entry.numOutputs == procToReplace->getNumOutputs(); },
        procToReplace, nullptr);
}

void ProcessorStore::createProcFromCableClickList (juce::PopupMenu& menu, int& menuID, ConnectionInfo* connection) const
{
    createProcListFiltered (
        *this, menu, menuID, [] (const ProcessorStoreEntry& entry)
        { return entry.numInputs == 1 && entry.numOutputs == 1; },
        nullptr, connection);
}

void createProcListUnfiltered (const ProcessorStore& store, juce::PopupMenu& menu, int& menuID)
{
    createProcListFiltered (
        store, menu, menuID, [] (const ProcessorStoreEntry&) { return true; }, nullptr, nullptr);
}

void createProcListFiltered (const ProcessorStore& store,
                             juce::PopupMenu& menu,
                             int& menuID,
                             const std::function<bool (const ProcessorStoreEntry&)>& filter,
                             BaseProcessor* procToReplace,
                             ConnectionInfo* connection)
{
    // The item actions run after this function has returned, so the store and procToReplace must
    // still exist when an item is picked.
    const auto* storePtr = &store;

    if (procToReplace != nullptr && procToReplace->getNumInputs() == 1 && procToReplace->getNumOutputs() == 1)
    {
        juce::PopupMenu::Item nothing { "Nothing" };
        // Counting up before use gives the first item ID 1 when menuID starts at 0, the value JUCE
        // keeps for a dismissed menu.
        nothing.itemID = ++menuID;
        // The empty processor pointer is how the callback learns that "Nothing" was picked.
        nothing.setAction ([storePtr, procToReplace] { storePtr->replaceProcessorCallback ({}, procToReplace); });
        menu.addItem (nothing);
    }

    for (auto category : { ProcessorCategory::Drive, ProcessorCategory::Tone, ProcessorCategory::Modulation,
                           ProcessorCategory::Utility, ProcessorCategory::Other })
    {
        juce::PopupMenu subMenu;
        for (const auto& [name, entry] : store.getRegistry())
        {
            if (entry.category != category || ! filter (entry))
                continue;

            juce::PopupMenu::Item item { name };
            item.itemID = ++menuID;
            item.setColour (juce::Colours::white);
            // The type being replaced stays visible in its category but cannot be picked.
            item.setEnabled (procToReplace == nullptr || name != procToReplace->getName());

            const auto* storeEntry = &entry;

            // The item keeps its own copy of the cable: the cable it was opened
            // for may be gone by the time the item is chosen.
            const auto cable = connection != nullptr ? std::optional<ConnectionInfo> { *connection } : std::nullopt;
            item.setAction ([storePtr, storeEntry, procToReplace, cable]
                            {
                                auto processor = storeEntry->factory (storePtr->getUndoManager());
                                if (cable.has_value())
                                    storePtr->addProcessorFromCableClickCallback (std::move (processor), *cable);
                                else if (procToReplace != nullptr)
                                    storePtr->replaceProcessorCallback (std::move (processor), procToReplace);
                                else
                                    storePtr->addProcessorCallback (std::move (processor));
                            });
            subMenu.addItem (item);
        }

        // IDs of a sub-menu dropped here stay used. If a category's only match is the disabled
        // current type with ID 4, the next category starts at 5.
        if (subMenu.containsAnyActiveItems())
            menu.addSubMenu (getCategoryName (category), subMenu);
    }
}
