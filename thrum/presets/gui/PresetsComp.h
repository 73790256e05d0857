#pragma once

#include "FrameworkPresetsComp.h"
#include "PresetSearchWindow.h"
#include "PresetsSaveDialog.h"

#include <thrum/core/gui/WindowInPlugin.h>
#include <thrum/presets/PresetManager.h>

#include <memory>

/**
    Thrum's preset control in the tool bar. It keeps the framework control's
    box, arrows, box text and folder chooser, and builds its own menu: the
    presets by vendor (the user's "User" vendor last, presets without a
    category in key order), then "Reset", "Save Preset As", "Resave Preset",
    "Delete Preset" and "Search", then copy, paste and load from a file, then
    the preset folder. Saving and editing go through the save dialog, the
    search through the search window; both float over the editor.

    Message thread only; a preset change that the host makes from another
    thread rebuilds the menu under the message-thread lock.
*/
class PresetsComp : public ferrox::PresetsComp
{
public:
    explicit PresetsComp (PresetManager& presetManager);
    ~PresetsComp() override;

    int createPresetsMenu (int optionID) override;

    /** Saves the current state as a user preset from what the dialog collected, and makes it current. */
    void savePreset (const PresetSaveInfo& info);

    ferrox::WindowInPlugin<PresetsSaveDialog>& getSaveWindow() noexcept { return saveWindow; }
    ferrox::WindowInPlugin<PresetSearchWindow>& getSearchWindow() noexcept { return searchWindow; }

    /** The menu actions, as choosing them does. */
    void saveAsNew();
    void resaveCurrent();
    void deleteCurrent();
    void openSearch();
    void pasteFromClipboard();
    void loadFromFileBrowser();

private:
    void presetListUpdated() override;
    void selectedPresetChanged() override;
    void rebuildMenu();

    int addBasicPresetOptions (juce::PopupMenu* menu, int optionID);
    int addPresetShareOptions (juce::PopupMenu* menu, int optionID);
    int addCustomPresetFolderOptions (juce::PopupMenu* menu, int optionID);

    void continueSave (const PresetSaveInfo& info, juce::Component::SafePointer<juce::Component> messageParent);

    template <typename WindowType>
    void showWindow (WindowType& window);

    PresetManager& manager;
    ferrox::WindowInPlugin<PresetsSaveDialog> saveWindow;
    ferrox::WindowInPlugin<PresetSearchWindow> searchWindow;
    std::shared_ptr<juce::FileChooser> browserChooser;

    /** The parent as it was when the menu was built, for the delete confirmation. */
    juce::Component::SafePointer<juce::Component> menuParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComp)
};
