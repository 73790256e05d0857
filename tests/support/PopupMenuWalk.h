#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ferrox::test
{
/** What one entry of a popup menu shows, read with juce::PopupMenu::MenuItemIterator. */
struct MenuEntry
{
    enum class Kind
    {
        item,
        header,
        separator,
        submenu,
    };

    Kind kind = Kind::item;
    juce::String text;
    int itemID = 0;
    juce::Colour colour;
    bool enabled = true;
    bool ticked = false;
    const juce::PopupMenu::Item* source = nullptr;
};

/** The entries of one level of a menu, in order (submenus are not entered). */
inline std::vector<MenuEntry> walkMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        MenuEntry entry;
        entry.kind = item.isSectionHeader ? MenuEntry::Kind::header
                   : item.isSeparator     ? MenuEntry::Kind::separator
                   : item.subMenu != nullptr ? MenuEntry::Kind::submenu
                                             : MenuEntry::Kind::item;
        entry.text = item.text;
        entry.itemID = item.itemID;
        entry.colour = item.colour;
        entry.enabled = item.isEnabled;
        entry.ticked = item.isTicked;
        entry.source = &item;
        entries.push_back (entry);
    }
    return entries;
}

/** The texts of one level of a menu; separators read "---". */
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& entry : walkMenu (menu))
        texts.add (entry.kind == MenuEntry::Kind::separator ? juce::String ("---") : entry.text);
    return texts;
}

/** The first entry of one level with this text, or null. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

/** The submenu of one level with this text, or null. */
inline const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = findMenuItem (menu, text);
    return item != nullptr ? item->subMenu.get() : nullptr;
}

/** Runs the action of the entry with this text, as choosing it would; false when there is none. */
inline bool chooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = findMenuItem (menu, text);
    if (item == nullptr || item->action == nullptr)
        return false;
    auto action = item->action; // the action may rebuild the menu that holds it
    action();
    return true;
}
} // namespace ferrox::test
