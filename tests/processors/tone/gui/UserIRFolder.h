#pragma once

#include <processors/tone/ImpulseResponseTestSupport.h>
#include <support/TemporaryFolder.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace ferrox::test
{
/** A temporary folder of impulse-response files, removed with the fixture. */
struct UserIRFolder
{

    /** A playable WAV file at the relative path. */
    juce::File addWav (const juce::String& relativePath)
    {
        static const auto bytes = makeWavBytes (makeTestIR (48000.0, 1, 0.02), 48000.0);
        return add (relativePath, bytes);
    }

    /** A file with these bytes at the relative path. */
    juce::File add (const juce::String& relativePath, const juce::MemoryBlock& bytes)
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << relativePath;
        return file;
    }

    TemporaryFolder temporary { "user_irs" };
    const juce::File root = temporary.folder;
};

/** The menu as lines: a sub-menu as "name/", an item as "text (ID)", indented two blanks per level. */
inline juce::StringArray describeMenu (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + item.text + "/");
            lines.addArray (describeMenu (*item.subMenu, indent + "  "));
        }
        else
            lines.add (indent + item.text + " (" + juce::String (item.itemID) + ")");
    }
    return lines;
}
} // namespace ferrox::test
