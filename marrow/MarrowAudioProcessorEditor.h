#pragma once

#include "MarrowAudioProcessor.h"
#include "myLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    Marrow's editor: a fixed 500 x 650 window with the model list, the load
    button, the cabinet switch and five film-strip knobs.

    Besides showing controls it owns the model-folder workflow: it scans the
    processor's model folder, decides which files are LSTM models it can
    offer, fills the processor's model list and tells it which file to load.
    Everything here runs on the message thread.
*/
class MarrowAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Button::Listener,
                                   private juce::Slider::Listener
{
public:
    explicit MarrowAudioProcessorEditor (MarrowAudioProcessor&);
    ~MarrowAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Loads the chosen entry of the model list and remembers it. */
    void onModelSelected();

    /** Rebuilds the model list from the processor's model folder and loads the remembered model (or the first). */
    void scanModelFolder();

    /** Opens the chooser for a model file or a folder of models. */
    void chooseModelFolder();

    /** The chooser's completion: takes its first result. */
    void onModelFolderChosen (const juce::FileChooser& chooser);

    /**
        Handles a chosen model file or folder: lists the folder's models,
        makes it the model folder and loads the chosen file, or the folder's
        first model.
    */
    void onModelFolderChosen (const juce::File& chosen);

    /**
        True for a JSON document whose "/model_data/unit_type" is "LSTM" and
        whose "/model_data/hidden_size" is 40. Anything unreadable is not a
        model.
    */
    static bool isValidModelFile (const juce::File& file);

    /** Flips the cabinet on or off. */
    void toggleCab();

    /** Shows the switch picture that matches the processor's cabinet state. */
    void updateCabSwitchImages();

    /**
        Tells the user that a model could not be loaded (title, message).
        Shows a message box unless replaced.
    */
    std::function<void (const juce::String&, const juce::String&)> onModelLoadError;

    // The controls, for tests and screenshots.
    juce::ComboBox& getModelSelect() noexcept { return modelSelect; }
    juce::ImageButton& getCabOnButton() noexcept { return cabOnButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::Slider& getDriveKnob() noexcept { return driveKnob; }
    juce::Slider& getLevelKnob() noexcept { return levelKnob; }
    juce::Slider& getBassKnob() noexcept { return bassKnob; }
    juce::Slider& getMidKnob() noexcept { return midKnob; }
    juce::Slider& getTrebleKnob() noexcept { return trebleKnob; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> attachKnob (juce::Slider& knob, const char* parameterId, myLookAndFeel& look,
                                                  double resetValue);

    /** Adds the valid model files among files to the list and to the processor's modelFiles. */
    void addModelEntries (const juce::Array<juce::File>& files);

    /** Loads a model through the processor; a failure is reported and changes nothing. */
    bool loadModel (const juce::File& file);

    std::unique_ptr<juce::FileChooser> fileChooser;
    MarrowAudioProcessor& audioProcessor;

    juce::TextButton loadButton;
    juce::Image backgroundConditioned;
    juce::Image backgroundUnconditioned;
    juce::Label versionLabel;
    juce::ComboBox modelSelect;
    juce::Slider bassKnob, midKnob, trebleKnob, driveKnob, levelKnob;
    juce::ImageButton cabOnButton;
    myLookAndFeel bigKnobLnf, smallKnobLnf;
    std::unique_ptr<SliderAttachment> bassAttachment, midAttachment, trebleAttachment, driveAttachment, levelAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarrowAudioProcessorEditor)
};
