/*
 * Collects a name and a category, cleans both for use in a path and hands them to
 * presetSaveCallback; it writes and deletes no files itself. prepareToShow must run before each
 * showing, because it fills the labels, picks the new or edit mode and installs the "OK" handler
 * with the file being edited. Pressing "OK" reads the labels, and either reports an empty name or
 * calls back and hides the parent window.
 */
#include "PresetsSaveDialog.h"

#include <thrum/core/gui/DesktopServices.h>

namespace
{
// paint and resized share these sizes, which keeps the painted captions beside the labels they
// belong to.
constexpr int labelColumnWidth = 80;
constexpr int rowHeight = 50;
constexpr int headingHeight = 40;
} // namespace

LabelWithCentredEditor::LabelWithCentredEditor()
{
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::outlineColourId, juce::Colours::white);
    setJustificationType (juce::Justification::centred);
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it.
    setEditable (true, false, false);
}

juce::TextEditor* LabelWithCentredEditor::createEditorComponent()
{
    auto* newEditor = juce::Label::createEditorComponent();
    if (newEditor->getJustificationType() != juce::Justification::centred)
        newEditor->setJustification (juce::Justification::centred);
    newEditor->setMultiLine (false);
    return newEditor;
}

PresetsSaveDialog::PresetsSaveDialog()
{
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (categoryLabel);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    cancelButton.onClick = [this]
    {
        if (auto* window = getParentComponent())
            window->setVisible (false);
    };

    // Comes after the children are added, as it triggers the first layout. At 400 x 190 the name
    // label lies at (90, 45) and the category label at (90, 95), each 300 x 40, with two buttons
    // of 190 x 40 below.
    setSize (400, 190);
}

PresetsSaveDialog::~PresetsSaveDialog() = default;

juce::String PresetsSaveDialog::readLabel (juce::Label& label)
{
    // While an editor is open, the label's own text is still the old one; reading it would lose
    // what was just typed.
    if (auto* editor = label.getCurrentTextEditor())
        return editor->getText();
    return label.getText();
}

juce::String PresetsSaveDialog::sanitisePathPart (const juce::String& typed)
{
    // Separators become underscores first, because createLegalFileName would drop them and run the
    // words together: "Lead/Clean" gives "Lead_Clean", not "LeadClean". Trimming follows, so
    // "../x" becomes ".._x" and then "_x", and ".." becomes empty.
    auto part = juce::File::createLegalFileName (typed.replaceCharacters ("/\\", "__"));
    part = part.trimCharactersAtStart (". ").trimEnd();
    return part;
}

void PresetsSaveDialog::prepareToShow (const ferrox::Preset* presetToEdit, const juce::File& presetFile)
{
    isNewPresetFlag = presetToEdit == nullptr;
    if (auto* window = getParentComponent())
        window->setName (isNewPresetFlag ? "Preset Saving" : "Preset Editing");

    nameLabel.setText (isNewPresetFlag ? juce::String ("MyPreset") : presetToEdit->getName(), juce::dontSendNotification);
    categoryLabel.setText (isNewPresetFlag ? juce::String() : presetToEdit->getCategory(), juce::dontSendNotification);

    // The handler is replaced at each showing and keeps its own copy of the file. The preset
    // pointer is used during this call alone and is not stored.
    okButton.onClick = [this, editedFile = presetFile] { confirm (editedFile); };
    repaint();
}

void PresetsSaveDialog::confirm (const juce::File& editedFile)
{
    const auto name = sanitisePathPart (readLabel (nameLabel));
    if (name.isEmpty())
    {
        ferrox::getDesktopServices().messageBoxes->showEditorMessage ("Preset Save Error!", "Preset name must not be empty", "OK",
                                                                      getParentComponent());
        // The window stays open here, so the user can correct the name.
        return;
    }

    // The edited preset's old file is handed on, not deleted here: the save
    // flow removes it only once the preset has been written under its new path.
    PresetSaveInfo info;
    info.name = name;
    // Unlike the name, an empty category is accepted.
    info.category = sanitisePathPart (readLabel (categoryLabel));
    if (! isNewPresetFlag && editedFile.existsAsFile() && editedFile.getFileExtension().equalsIgnoreCase (".ferxpreset"))
        info.replacedFile = editedFile;

    presetSaveCallback (info);

    if (auto* window = getParentComponent())
        window->setVisible (false);
}

void PresetsSaveDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);

    g.setFont (20.0f);
    g.drawFittedText (isNewPresetFlag ? "Save Preset:" : "Edit Preset", juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), headingHeight)),
                      juce::Justification::centred, 1);

    g.setFont (17.5f);
    g.drawText ("Name: ", juce::Rectangle<int> (0, nameLabel.getY(), labelColumnWidth, nameLabel.getHeight()), juce::Justification::centredRight, true);
    g.drawText ("Category: ", juce::Rectangle<int> (0, categoryLabel.getY(), labelColumnWidth, categoryLabel.getHeight()), juce::Justification::centredRight, true);
}

void PresetsSaveDialog::resized()
{
    // Height is given out in order: heading, buttons, name row, category row. A height of 120
    // leaves 40, 50, 30 and 0, so the category row is the first to vanish. The clamp stops the 10
    // pixel margins from making a size negative.
    const auto width = getWidth();
    const auto height = getHeight();
    const auto top = juce::jmin (height, headingHeight);
    const auto bottom = juce::jmin (height - top, rowHeight);
    const auto left = juce::jmin (width, labelColumnWidth);
    const auto row1 = juce::jmin (height - top - bottom, rowHeight);
    const auto row2 = juce::jmin (height - top - bottom - row1, rowHeight);
    const auto clamp = [] (int size) { return juce::jmax (0, size); };

    nameLabel.setBounds (left + 10, top + 5, clamp (width - left - 20), clamp (row1 - 10));
    categoryLabel.setBounds (left + 10, top + row1 + 5, clamp (width - left - 20), clamp (row2 - 10));

    const auto half = juce::jmin (width, juce::roundToInt ((float) width * 0.5f));
    okButton.setBounds (5, height - bottom + 5, clamp (half - 10), clamp (bottom - 10));
    cancelButton.setBounds (half + 5, height - bottom + 5, clamp (juce::jmin (width - half, juce::roundToInt ((float) width * 0.5f)) - 10), clamp (bottom - 10));
}
