#pragma once

#include <thrum/core/Preset.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the save dialog hands to the save flow. */
struct PresetSaveInfo
{
    juce::String name;      ///< as typed, never empty
    juce::String category;  ///< as typed, may be empty

    /**
        The file of the preset being edited (empty for a new preset): it is
        removed once the edited preset has been written elsewhere.
    */
    juce::File replacedFile;
};

/** A label whose editor is single-line and centred. */
class LabelWithCentredEditor : public juce::Label
{
public:
    LabelWithCentredEditor();

protected:
    juce::TextEditor* createEditorComponent() override;
};

/**
    The dialog for saving a new preset or editing the current one: a name and
    a category, "OK" and "Cancel". Shown in a window inside the editor; each
    showing starts with prepareToShow. Message thread only.
*/
class PresetsSaveDialog : public juce::Component
{
public:
    PresetsSaveDialog();
    ~PresetsSaveDialog() override;

    /** Readies the dialog for a new preset (null) or for editing the preset stored in presetFile. */
    void prepareToShow (const ferrox::Preset* presetToEdit, const juce::File& presetFile);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called with what the user entered when "OK" is pressed with a usable name. */
    std::function<void (const PresetSaveInfo&)> presetSaveCallback = [] (const PresetSaveInfo&) {};

    bool isNewPreset() const noexcept { return isNewPresetFlag; }

    LabelWithCentredEditor nameLabel;
    LabelWithCentredEditor categoryLabel;
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };

    /** The text of a label, or of its editor while it is open. */
    static juce::String readLabel (juce::Label& label);

    /**
        A typed name or category made safe as one file or folder name: no
        path separators or characters the file system refuses, no leading
        dots or blanks (so "." and ".." cannot climb out of the preset folder).
    */
    static juce::String sanitisePathPart (const juce::String& typed);

private:
    void confirm (const juce::File& editedFile);

    bool isNewPresetFlag = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsSaveDialog)
};
