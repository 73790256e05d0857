/*
 * Builds the amp's two editor controls and handles the choice of a model file. The knob component
 * and the model box both subscribe to modelChangeBroadcaster and read the processor's state anew
 * on each signal. A choice in the box goes to loadModel, which opens the file chooser for the
 * entry after the built-in models; the chosen file is parsed and passed to loadModelFromJson, and
 * a failure falls back to the first built-in model.
 */
#include "BrindleAmp.h"

#include <thrum/core/ProjectLinks.h>
#include <thrum/core/gui/DesktopServices.h>
#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/ModulatableSlider.h>

namespace
{
/**
    One knob position for the model's main control: Condition for a
    conditioned model, Gain for an unconditioned one. Its own slider value is
    unused: the board styles and colours it like any knob and it hands those
    settings on to the knob it shows.
*/
class MainParamSlider : public juce::Slider
{
public:
    MainParamSlider (BrindleAmp& processorToUse, juce::AudioProcessorValueTreeState& vts,
                     ferrox::FloatParameter& gainParam, ferrox::FloatParameter& conditionParam,
                     ferrox::HostContextProvider& hcp)
        : processor (processorToUse),
          gainSlider (gainParam, hcp),
          conditionSlider (conditionParam, hcp)
    {
        // Each slider stays attached to its own parameter whether shown or not, so the hidden one
        // is up to date when a model change brings it up.
        gainSlider.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, "gain", gainSlider);
        conditionSlider.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, "condition", conditionSlider);

        modelChangeConnection = processor.modelChangeBroadcaster.connect ([this] { updateSliderVisibility(); });

        for (auto* child : getChildren())
            addChildComponent (child);

        hcp.registerParameterComponent (gainSlider, gainParam);
        hcp.registerParameterComponent (conditionSlider, conditionParam);
    }

    // The signal lives in the processor and its callback captures this, so the link is cut before
    // the component goes.
    ~MainParamSlider() override { modelChangeConnection.disconnect(); }

    // Also replaces the component's name: "condition__gain__", set by getCustomComponents for the
    // board, lasts until the first model or visibility change. Calling this before the board has
    // read that name would bring back the separate knobs.
    void updateSliderVisibility()
    {
        const auto conditioned = processor.getModelInputKind() == BrindleAmp::ModelInputKind::Conditioned;
        conditionSlider.setVisible (conditioned);
        gainSlider.setVisible (! conditioned);
        setName (conditioned ? "Condition" : "Gain");
    }

    ModulatableSlider gainSlider;
    ModulatableSlider conditionSlider;

private:
    // Hides juce::Component::getChildren, since the callers need the slider type.
    std::array<ModulatableSlider*, 2> getChildren() { return { &gainSlider, &conditionSlider }; }

    void visibilityChanged() override { updateSliderVisibility(); }

    void resized() override
    {
        // Both sliders get the full area, so a model change needs no new layout, just a visibility
        // switch.
        for (auto* child : getChildren())
        {
            child->setSliderStyle (getSliderStyle());
            child->setTextBoxStyle (getTextBoxPosition(), false, getTextBoxWidth(), getTextBoxHeight());
            child->setBounds (0, 0, getWidth(), getHeight());
        }
    }

    void colourChanged() override
    {
        // Setting a colour on a child triggers the child's colourChanged, not this one, so there
        // is no loop.
        for (auto colourID : { juce::Slider::textBoxOutlineColourId,
                               juce::Slider::textBoxTextColourId,
                               juce::Slider::textBoxBackgroundColourId,
                               juce::Slider::textBoxHighlightColourId,
                               juce::Slider::thumbColourId })
            for (auto* child : getChildren())
                child->setColour (colourID, findColour (colourID, false));
    }

    BrindleAmp& processor;
    rocket::connection modelChangeConnection;

    JUCE_DECLARE_NON_COPYABLE (MainParamSlider)
};

/** The built-in models, then "Custom", which opens the file chooser; shows the name of the model in use. */
class ModelChoiceBox : public juce::ComboBox
{
public:
    explicit ModelChoiceBox (BrindleAmp& processorToUse) : processor (processorToUse)
    {
        addItemList (BrindleAmp::getBuiltInModelNames(), 1);
        addSeparator();
        // Ids start at 1 because a combo box reserves 0 for no selection, and the separator takes
        // no index. With three built-in models "Custom" has id 4 and index 3, which loadModel
        // takes as the request for a file.
        addItem ("Custom", BrindleAmp::getNumBuiltInModels() + 1);

        showModelName();
        modelChangeConnection = processor.modelChangeBroadcaster.connect ([this] { showModelName(); });

        onChange = [this] { processor.loadModel (getSelectedItemIndex(), getTopLevelComponent()); };
    }

    ~ModelChoiceBox() override { modelChangeConnection.disconnect(); }

private:
    // Sent without a notification, as onChange would load the model again. A name that matches no
    // entry leaves the box without a selected item, so picking "Custom" again counts as a change.
    void showModelName() { setText (processor.getModelName(), juce::dontSendNotification); }

    // Replaces "model__box", the name given for the board, once the box is shown.
    void visibilityChanged() override { setName ("Model"); }

    BrindleAmp& processor;
    rocket::connection modelChangeConnection;

    JUCE_DECLARE_NON_COPYABLE (ModelChoiceBox)
};
} // namespace

bool BrindleAmp::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    auto* conditionParamForKnob = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("condition"));
    auto mainSlider = std::make_unique<MainParamSlider> (*this, getVTS(), *gainParam, *conditionParamForKnob, hostContextProvider);
    // The board makes no knob for a parameter whose id followed by "__" appears in a custom component's name.
    mainSlider->setName (juce::String ("condition") + "__" + "gain" + "__");
    components.add (std::move (mainSlider));

    auto modelBox = std::make_unique<ModelChoiceBox> (*this);
    modelBox->setName ("model__box");
    components.add (std::move (modelBox));

    return false;
}

void BrindleAmp::addToPopupMenu (juce::PopupMenu& menu)
{
    BaseProcessor::addToPopupMenu (menu);
    menu.addItem ("Download more models", [] { ferrox::getDesktopServices().launcher->openURL (juce::URL (ferrox::projectWebPage)); });
    menu.addSeparator();
}

void BrindleAmp::openModelFileChooser (juce::Component* parent)
{
    ferrox::FileDialogs::Request request;
    request.title = "Brindle Model";
    request.filePatterns = "*.json";
    request.parent = parent;

    // The editor may close while the dialog is open; this pointer then turns null instead of
    // dangling.
    juce::Component::SafePointer<juce::Component> safeParent (parent);
    // The previous chooser is released here, once its dialog has long closed.
    customModelChooser = ferrox::getDesktopServices().fileDialogs->launch (
        request,
        [this, safeParent] (const juce::Array<juce::File>& results)
        {
            if (results.isEmpty() || results.getFirst() == juce::File())
            {
                notifyModelChanged(); // the box shows the model in use again instead of "Custom"
                return;
            }
            loadModelFile (results.getFirst(), safeParent);
        });
}

void BrindleAmp::loadModelFile (const juce::File& file, juce::Component::SafePointer<juce::Component> parent)
{
    try
    {
        nlohmann::json document;
        {
            juce::FileInputStream stream (file);
            if (! stream.openedOk())
                throw std::runtime_error ("The file " + file.getFullPathName().toStdString() + " cannot be read: "
                                          + stream.getStatus().getErrorMessage().toStdString());
            document = nlohmann::json::parse (stream.readEntireStreamAsString().toStdString());
        }
        loadModelFromJson (document, file.getFileNameWithoutExtension());
        // The level left by a built-in model must not scale a model from a file. Set after the
        // load, so a rejected file doesn't get here.
        outputLevel = 1.0f;
    }
    catch (const std::exception& e)
    {
        // A rejected document leaves the old model in place while the box may still show "Custom";
        // this load brings model, level and box text back in line.
        loadModel (0);
        ferrox::getDesktopServices().messageBoxes->showEditorMessage ("Brindle Error",
                                                                       juce::String ("Unable to load Brindle model from file!\n\n") + juce::String::fromUTF8 (e.what()),
                                                                       "OK",
                                                                       parent.getComponent());
    }
}
