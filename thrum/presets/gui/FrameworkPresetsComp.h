#pragma once

#include <thrum/core/PresetManager.h>
#include <thrum/core/Preset.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ferrox
{
/**
    The framework's preset control: a preset box (whose drop-down is the menu
    of all presets, grouped by vendor and category, and of preset actions)
    between a previous and a next arrow, with a hidden name editor over the
    box for "Save Preset As". The box shows the current preset's name, with
    "*" while it has unsaved changes.

    Meant to be derived from: the menu, the option groups, saving, the folder
    choice, the box text and safe loading are virtual. Dialogs, message
    boxes and the clipboard go through the desktop services, so tests can
    answer them.

    Message thread only, except presetDirtyStatusChanged, which the manager
    may report from any thread: the box text is then recomputed and shown
    later on the message thread, and nothing else is touched.
*/
class PresetsComp : public juce::Component,
                    public PresetManager::Listener,
                    protected juce::AsyncUpdater
{
public:
    enum ColourIDs
    {
        backgroundColourId,
        textColourId,
        textHighlightColourId,
    };

    static constexpr const char* presetExtension = ".ferxpreset";

    explicit PresetsComp (PresetManager& presetManager);
    ~PresetsComp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void presetListUpdated() override;
    void presetDirtyStatusChanged() override;
    void selectedPresetChanged() override;

    /** The arrows' action: the next (or previous) preset of the map, wrapping around. */
    void goToAdjacentPreset (bool forward);

    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::TextEditor& getPresetNameEditor() noexcept { return presetNameEditor; }
    juce::DrawableButton& getPrevButton() noexcept { return prevPresetButton; }
    juce::DrawableButton& getNextButton() noexcept { return nextPresetButton; }

    /** The text the box is to show (message thread). */
    const juce::String& getPresetBoxText() const noexcept { return presetBoxText; }

    /** The box text for the manager's state: the current preset's name, "*" when modified. */
    juce::String computePresetBoxText() const;

protected:
    virtual void chooseUserPresetFolder (std::function<void()> onFinish);
    virtual int createPresetsMenu (int optionID);
    virtual int addSavePresetOptions (int optionID);
    virtual int addSharePresetOptions (int optionID);
    virtual int addPresetFolderOptions (int optionID);
    virtual void saveUserPreset();
    virtual void updatePresetBoxText();
    virtual void loadPresetSafe (std::unique_ptr<Preset> preset);

    void handleAsyncUpdate() override;

    /** Appends an item whose action first puts the preset text back, then runs the action. */
    template <typename ActionType>
    void addPresetMenuItem (juce::PopupMenu* menu, int itemID, const juce::String& itemText, ActionType&& action)
    {
        juce::PopupMenu::Item item { itemText };
        item.itemID = itemID;
        item.action = [this, forwardedAction = std::forward<ActionType> (action)]
        {
            updatePresetBoxText();
            forwardedAction();
        };
        menu->addItem (item);
    }

    /** Gives an arrow its image; without one, the built-in white triangle. */
    void setNextPrevButton (const juce::Drawable* image, bool isNext);

    /**
        Saves the current state as a user preset under a file name relative to
        the user preset folder and makes it current. Returns false, and leaves
        the file, the current preset and its modified mark alone, when there is
        no folder or the file could not be written.
    */
    bool savePresetFile (const juce::String& fileName);

    /** One item per preset (id = key + 1) in vendor submenus; loose items sorted by name or kept in key order. */
    int addPresetItemsByVendor (int startID, bool sortLooseItemsByName, const juce::String& vendorToPutLast);

    /** Writes a preset file (whole, or not at all) and reads it back; the preset as it is on disk, or null. */
    static std::unique_ptr<Preset> writeAndReadBack (Preset& preset, const juce::File& file, const juce::File& userFolder);

    void copyCurrentPreset();
    void pastePreset();
    void deleteCurrentPreset();

    PresetManager& manager;

    juce::ComboBox presetBox;
    juce::TextEditor presetNameEditor;
    juce::DrawableButton prevPresetButton { "", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton nextPresetButton { "", juce::DrawableButton::ImageOnButtonBackground };

    std::shared_ptr<juce::FileChooser> fileChooser;
    juce::String presetBoxText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComp)
};
} // namespace ferrox
