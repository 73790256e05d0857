/*
 * Builds presets and a disposable user folder for the preset GUI tests, and runs the message loop
 * so that posted work lands before a test reads its result.
 */
#pragma once

#include <thrum/core/PresetManager.h>

#include <support/FakeDesktop.h>
#include <support/PresetTestPlugin.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

namespace ferrox::test
{
using PresetGuiPlugin = PresetTestPlugin;

// The id joins vendor, category and name, so presets that differ in one of them carry different
// states; an empty category gives "Guest//Fuzz Wall".
inline ferrox::Preset makePreset (const juce::String& name, const juce::String& vendor, const juce::String& category = {})
{
    juce::XmlElement state ("Parameters");
    state.setAttribute ("id", vendor + "/" + category + "/" + name);
    return ferrox::Preset { name, vendor, state, category };
}

/** A user preset folder (recorded for the manager) under the per-process home, removed by the destructor. */
struct UserPresetFolder
{
    explicit UserPresetFolder (ferrox::PresetManager& manager)
        : folder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("PresetGuiTest/Presets").getNonexistentSibling())
    {
        folder.createDirectory();
        manager.setUserPresetConfigFile ("PresetGuiTest/UserPresets.txt");
        manager.setUserPresetPath (folder);
    }

    ~UserPresetFolder()
    {
        folder.setReadOnly (false, true);
        // Takes the whole PresetGuiTest directory, sibling folders included, so two of these must
        // not be alive at once.
        folder.getParentDirectory().deleteRecursively();
    }

    juce::File folder;
};

/** Lets posted messages and async updates run. */
inline void pumpMessages (int ms = 50)
{
    runMessageLoopUntil ([] { return false; }, ms);
}
} // namespace ferrox::test
