#include "SVFModeControl.h"

#include <thrum/processors/common/ControlSlider.h>

namespace
{
const juce::String modeTag = "mode";
const juce::String multiModeTag = "multi_mode";
const juce::String multiModeTypeTag = "multi_mode_type";
} // namespace

ferrox::FloatParameter& ModeControl::multiModeTypeParameter (juce::AudioProcessorValueTreeState& vts)
{
    auto* param = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (multiModeTypeTag));
    jassert (param != nullptr); // the SVF's layout makes it a float parameter
    return *param;
}

ModeControl::ModeControl (juce::AudioProcessorValueTreeState& parameters, ferrox::HostContextProvider& hostContextProvider)
    : vts (parameters),
      slider (multiModeTypeParameter (parameters), hostContextProvider)
{
    auto* modeParam = dynamic_cast<juce::AudioParameterChoice*> (vts.getParameter (modeTag));
    jassert (modeParam != nullptr);

    // Filled before the attachment, so that its first update finds the item.
    box.addItemList (modeParam->choices, 1);
    boxAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (vts, modeTag, box);
    box.setSelectedId (modeParam->getIndex() + 1, juce::sendNotificationAsync);
    box.setScrollWheelEnabled (true);

    slider.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, multiModeTypeTag, slider);

    // No initial update: the control is chosen when this component becomes visible.
    multiModeAttachment = std::make_unique<juce::ParameterAttachment> (
        *vts.getParameter (multiModeTag), [this] (float newValue) { showControlFor (newValue); }, vts.undoManager);

    addChildComponent (slider);
    addChildComponent (box);
    hostContextProvider.registerParameterComponent (box, *modeParam);
    hostContextProvider.registerParameterComponent (slider, multiModeTypeParameter (vts));

    // The board makes no control for a parameter whose id followed by "__" appears in a custom component's name.
    setName (modeTag + "__" + multiModeTypeTag + "__");
}

ModeControl::~ModeControl()
{
    multiModeAttachment.reset();
    slider.attachment.reset();
    boxAttachment.reset();
}

void ModeControl::showControlFor (float multiModeValue)
{
    const auto multiMode = multiModeValue == 1.0f;
    box.setVisible (! multiMode);
    slider.setVisible (multiMode);

    // The board paints the name as the label.
    setName (vts.getParameter (multiMode ? multiModeTypeTag : modeTag)->getName (1024));

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void ModeControl::visibilityChanged()
{
    showControlFor (vts.getRawParameterValue (multiModeTag)->load());
}

void ModeControl::resized()
{
    mirrorSliderLayout (*this, slider);
    box.setBounds (getLocalBounds().withHeight (juce::jmax (0, proportionOfHeight (boxHeightProportion))));
}

void ModeControl::colourChanged()
{
    mirrorSliderColours (*this, slider);

    const auto textColour = findColour (juce::Slider::textBoxTextColourId, false);
    for (auto colourID : { juce::ComboBox::outlineColourId, juce::ComboBox::textColourId, juce::ComboBox::arrowColourId })
        box.setColour (colourID, textColour);
}
