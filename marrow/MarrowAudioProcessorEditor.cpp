/*
 * Builds the plug-in window and runs the path from a folder on disk to a loaded model. The scan at
 * construction and the chooser's result both clear modelLoaded, refill the combo box and the
 * processor's modelFiles together, and hand a usable file to loadModel, which reports failure
 * through onModelLoadError. A pick in the combo box goes straight to onModelSelected. Positions
 * tie the two lists together, so they must be cleared and filled as a pair. Knob values travel
 * separately, through parameter attachments.
 */
#include "MarrowAudioProcessorEditor.h"

#include <MarrowData.h>

#include <nlohmann/json.hpp>

namespace
{
// ImageCache finds a decoded picture by its data address, so flipping the cabinet switch need not
// decode it again while it is still cached.
juce::Image resourceImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** The "*.json" files directly inside folder, in the order the directory lists them. */
juce::Array<juce::File> listModelCandidates (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.json");
}

bool isNamedFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}
} // namespace

MarrowAudioProcessorEditor::MarrowAudioProcessorEditor (MarrowAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), audioProcessor (p)
{
    // Set before the scan that ends the constructor, so a failure in that first load already has a
    // handler.
    onModelLoadError = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };

    backgroundConditioned = resourceImage (MarrowData::background_on_jpg, MarrowData::background_on_jpgSize);
    backgroundUnconditioned = resourceImage (MarrowData::background_on_blue_jpg, MarrowData::background_on_blue_jpgSize);

    addAndMakeVisible (loadButton);
    loadButton.setButtonText ("LOAD MODEL");
    loadButton.addListener (this);

    addAndMakeVisible (modelSelect);
    modelSelect.setScrollWheelEnabled (true);
    modelSelect.onChange = [this] { onModelSelected(); };

    bigKnobLnf.setFilmStrip (resourceImage (MarrowData::big_knob_png, MarrowData::big_knob_pngSize));
    smallKnobLnf.setFilmStrip (resourceImage (MarrowData::small_knob_png, MarrowData::small_knob_pngSize));

    updateCabSwitchImages();
    addAndMakeVisible (cabOnButton);
    cabOnButton.addListener (this);

    driveAttachment = attachKnob (driveKnob, "drive", bigKnobLnf, 0.5);
    levelAttachment = attachKnob (levelKnob, "level", smallKnobLnf, 0.5);
    bassAttachment = attachKnob (bassKnob, "bass", smallKnobLnf, 0.0);
    midAttachment = attachKnob (midKnob, "mid", smallKnobLnf, 0.0);
    trebleAttachment = attachKnob (trebleKnob, "treble", smallKnobLnf, 0.0);

    addAndMakeVisible (versionLabel);
    versionLabel.setText ("v1.2", juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::left);
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    versionLabel.setFont (juce::Font (15.0f));

    setSize (500, 650);

    updateCabSwitchImages();
    scanModelFolder();
}

MarrowAudioProcessorEditor::~MarrowAudioProcessorEditor()
{
    // The look-and-feel members are declared after the knobs and so are destroyed before them; the
    // knobs must let go of them first.
    for (auto* knob : { &bassKnob, &midKnob, &trebleKnob, &driveKnob, &levelKnob })
        knob->setLookAndFeel (nullptr);

    levelAttachment.reset();
    driveAttachment.reset();
    trebleAttachment.reset();
    midAttachment.reset();
    bassAttachment.reset();
}

std::unique_ptr<MarrowAudioProcessorEditor::SliderAttachment>
    MarrowAudioProcessorEditor::attachKnob (juce::Slider& knob, const char* parameterId, myLookAndFeel& look, double resetValue)
{
    auto attachment = std::make_unique<SliderAttachment> (audioProcessor.parameterState, parameterId, knob);
    addAndMakeVisible (knob);
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 20);
    knob.addListener (this);
    // A double-click, or a click with Alt held, returns the knob to resetValue. This has to follow
    // the attachment's construction, which installs the parameter's own default as the return
    // value.
    knob.setDoubleClickReturnValue (true, resetValue, juce::ModifierKeys::altModifier);
    return attachment;
}

void MarrowAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (audioProcessor.processingOn.load() != 1)
        return;
    g.drawImageAt (audioProcessor.modelConditioned.load() ? backgroundConditioned : backgroundUnconditioned, 0, 0);
}

void MarrowAudioProcessorEditor::resized()
{
    modelSelect.setBounds (52, 11, 400, 28);
    loadButton.setBounds (186, 48, 120, 24);
    bassKnob.setBounds (113, 131, 62, 62);
    midKnob.setBounds (227, 131, 62, 62);
    trebleKnob.setBounds (340, 131, 62, 62);
    levelKnob.setBounds (340, 225, 62, 62);
    cabOnButton.setBounds (115, 233, 53, 39);
    driveKnob.setBounds (168, 242, 190, 190);
    versionLabel.setBounds (462, 632, 60, 10);
}

void MarrowAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &loadButton)
        chooseModelFolder();
    else if (button == &cabOnButton)
        toggleCab();
}

void MarrowAudioProcessorEditor::sliderValueChanged (juce::Slider*)
{
    // The knobs reach the processor through their parameters; it applies the
    // tone at the start of every block.
}

void MarrowAudioProcessorEditor::toggleCab()
{
    audioProcessor.cabinetOn.store (audioProcessor.cabinetOn.load() == 0 ? 1 : 0);
    updateCabSwitchImages();
    repaint();
}

void MarrowAudioProcessorEditor::updateCabSwitchImages()
{
    repaint();
    const auto image = audioProcessor.cabinetOn.load() != 0
                           ? resourceImage (MarrowData::cab_switch_on_png, MarrowData::cab_switch_on_pngSize)
                           : resourceImage (MarrowData::cab_switch_off_png, MarrowData::cab_switch_off_pngSize);
    // The transparent overlay leaves the picture's colours alone, and the empty hover image falls
    // back to the normal one. The first flag sizes the button to the picture, so a picture that is
    // not 53 x 39 would override the size set in resized().
    const auto overlay = juce::Colours::transparentWhite;
    cabOnButton.setImages (true, true, true, image, 1.0f, overlay, juce::Image(), 1.0f, overlay, image, 1.0f, overlay, 0.0f);
}

void MarrowAudioProcessorEditor::chooseModelFolder()
{
    // Held in a member because launchAsync returns at once and the chooser has to stay alive until
    // its callback runs.
    fileChooser = std::make_unique<juce::FileChooser> ("Select a folder to load models from", audioProcessor.modelFolder, "*.json", true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::canSelectDirectories;
    fileChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser) { onModelFolderChosen (chooser); });
}

void MarrowAudioProcessorEditor::onModelFolderChosen (const juce::FileChooser& chooser)
{
    onModelFolderChosen (chooser.getResult());
}

void MarrowAudioProcessorEditor::onModelFolderChosen (const juce::File& chosen)
{
    // A cancelled chooser yields an empty file. Returning before modelLoaded is cleared keeps the
    // current model playing.
    if (chosen.getFullPathName().isEmpty() || ! chosen.exists())
        return;

    audioProcessor.modelLoaded.store (false);

    const auto chosenFile = chosen.existsAsFile();
    const auto chosenValidModel = chosenFile && isValidModelFile (chosen);
    if (chosenValidModel)
        audioProcessor.savedModelFile = chosen;

    const auto folder = chosenFile ? chosen.getParentDirectory() : chosen;
    const auto files = listModelCandidates (folder);
    audioProcessor.modelFolder = folder;

    audioProcessor.modelFiles.clear();
    // If an entry was selected, clear() posts its change notice asynchronously, so onModelSelected
    // runs after this method and sees whatever is selected by then.
    modelSelect.clear();

    if (files.isEmpty())
    {
        audioProcessor.savedModelFile = juce::File();
        return;
    }

    addModelEntries (files);

    if (chosenValidModel)
    {
        // Selects the entry with this text. The notice reaches onModelSelected only after the
        // direct load below, and that later call records currentModelIndex.
        modelSelect.setText (audioProcessor.savedModelFile.getFileNameWithoutExtension(), juce::sendNotificationAsync);
        loadModel (audioProcessor.savedModelFile);
    }
    else if (! chosenFile && ! audioProcessor.modelFiles.empty())
    {
        // Selected silently because onModelSelected is called directly on the next line.
        modelSelect.setSelectedId (modelSelect.getItemId (0), juce::dontSendNotification);
        onModelSelected();
    }
}

void MarrowAudioProcessorEditor::scanModelFolder()
{
    audioProcessor.modelLoaded.store (false);

    const auto files = listModelCandidates (audioProcessor.modelFolder);
    audioProcessor.modelFiles.clear();
    modelSelect.clear();
    addModelEntries (files);

    if (audioProcessor.modelFiles.empty())
        return;

    const auto saved = audioProcessor.savedModelFile;
    const auto first = audioProcessor.modelFiles.front();
    // The remembered file is checked on its own, not looked up in modelFiles, so it may lie
    // outside the scanned folder. The combo box then shows its name even if no entry matches.
    if (isNamedFile (saved) && isValidModelFile (saved))
    {
        loadModel (saved);
        modelSelect.setText (saved.getFileNameWithoutExtension(), juce::dontSendNotification);
    }
    else if (first.existsAsFile() && isValidModelFile (first))
    {
        loadModel (first);
        modelSelect.setText (first.getFileNameWithoutExtension(), juce::dontSendNotification);
    }
}

void MarrowAudioProcessorEditor::addModelEntries (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        if (! isValidModelFile (file))
            continue;
        // Ids start at 1 because ComboBox reserves 0 for no selection. Rejected files use up no
        // id: if the second of three files is invalid, the third gets id 2 and sits at index 1 in
        // both lists.
        modelSelect.addItem (file.getFileNameWithoutExtension(), (int) audioProcessor.modelFiles.size() + 1);
        audioProcessor.modelFiles.push_back (file);
    }
}

void MarrowAudioProcessorEditor::onModelSelected()
{
    const auto index = modelSelect.getSelectedItemIndex();
    auto& files = audioProcessor.modelFiles;

    if (index >= 0 && index < (int) files.size())
    {
        const auto entry = files[(size_t) index];
        // Checked again because the file may have changed or gone since it was listed. The index
        // and the remembered file move only after a successful load.
        if (isNamedFile (entry) && isValidModelFile (entry) && loadModel (entry))
        {
            audioProcessor.currentModelIndex.store (index);
            audioProcessor.savedModelFile = entry;
        }
    }

    // The new model may differ in modelConditioned, which picks the background.
    repaint();
}

bool MarrowAudioProcessorEditor::loadModel (const juce::File& file)
{
    const auto result = audioProcessor.loadModelFile (file);
    // A caller may have assigned an empty function, and calling that would throw.
    if (result.failed() && onModelLoadError != nullptr)
        onModelLoadError ("Unable to load model!", result.getErrorMessage());
    return result.wasOk();
}

bool MarrowAudioProcessorEditor::isValidModelFile (const juce::File& file)
{
    // With exceptions off, a parse error gives a discarded value; an unreadable file arrives as
    // empty text and ends the same way.
    const auto document = nlohmann::json::parse (file.loadFileAsString().toStdString(), nullptr, false);
    if (document.is_discarded())
        return false;

    const nlohmann::json::json_pointer unitTypePath ("/model_data/unit_type");
    const nlohmann::json::json_pointer hiddenSizePath ("/model_data/hidden_size");
    // Both paths are confirmed first because at() throws on a missing one.
    if (! document.contains (unitTypePath) || ! document.contains (hiddenSizePath))
        return false;

    const auto& unitType = document.at (unitTypePath);
    const auto& hiddenSize = document.at (hiddenSizePath);
    if (! unitType.is_string() || ! hiddenSize.is_number())
        return false;

    const auto size = hiddenSize.get<double>();
    // Accepts what truncates to 40: 40 and 40.9 pass, 39.9 and 41 do not. Comparing as double
    // avoids converting a huge number to int.
    return (size >= 40.0 && size < 41.0) && unitType.get<std::string>() == "LSTM";
}
