/*
 * Stacks two parameter knobs inside a plain slider and shows the one a switch parameter selects.
 * The board styles the outer slider, and resized() and colourChanged() pass those settings down to
 * both knobs. Visibility has two triggers, the switch attachment's callback and
 * visibilityChanged(), and both end in showKnobFor(), which also swaps the label. The constructor
 * leaves both knobs hidden until one of these runs.
 */
#include "ControlSlider.h"

void mirrorSliderLayout (const juce::Slider& standIn, juce::Slider& knob)
{
    if (knob.getSliderStyle() != standIn.getSliderStyle())
        knob.setSliderStyle (standIn.getSliderStyle());

    // The setter's second argument means read-only, so the editable flag is inverted.
    if (knob.getTextBoxPosition() != standIn.getTextBoxPosition()
        || knob.isTextBoxEditable() != standIn.isTextBoxEditable()
        || knob.getTextBoxWidth() != standIn.getTextBoxWidth()
        || knob.getTextBoxHeight() != standIn.getTextBoxHeight())
        knob.setTextBoxStyle (standIn.getTextBoxPosition(), ! standIn.isTextBoxEditable(), standIn.getTextBoxWidth(), standIn.getTextBoxHeight());

    knob.setBounds (0, 0, standIn.getWidth(), standIn.getHeight());
}

void mirrorSliderColours (const juce::Slider& standIn, juce::Slider& knob)
{
    for (auto colourID : { juce::Slider::textBoxOutlineColourId,
                           juce::Slider::textBoxTextColourId,
                           juce::Slider::textBoxBackgroundColourId,
                           juce::Slider::textBoxHighlightColourId,
                           juce::Slider::thumbColourId })
        knob.setColour (colourID, standIn.findColour (colourID, false));
}

ferrox::FloatParameter& ControlSlider::floatParameter (juce::AudioProcessorValueTreeState& vts, const juce::String& paramID)
{
    auto* param = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (paramID));
    jassert (param != nullptr); // the processor's layout names a float parameter
    return *param;
}

ControlSlider::ControlSlider (juce::AudioProcessorValueTreeState& parameters,
                              ferrox::HostContextProvider& hostContextProvider,
                              const juce::String& knobWhenOffParamID,
                              const juce::String& knobWhenOnParamID,
                              const juce::String& switchParamID)
    : vts (parameters),
      switchID (switchParamID),
      paramWhenOff (floatParameter (parameters, knobWhenOffParamID)),
      paramWhenOn (floatParameter (parameters, knobWhenOnParamID)),
      knobWhenOff (paramWhenOff, hostContextProvider),
      knobWhenOn (paramWhenOn, hostContextProvider)
{
    knobWhenOff.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, knobWhenOffParamID, knobWhenOff);
    knobWhenOn.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, knobWhenOnParamID, knobWhenOn);

    // No initial update: the knobs are shown when this component becomes visible.
    switchAttachment = std::make_unique<juce::ParameterAttachment> (
        *vts.getParameter (switchID), [this] (float newValue) { showKnobFor (newValue); }, vts.undoManager);

    // addChildComponent, unlike addAndMakeVisible, adds the knobs hidden, so the two do not show
    // on top of each other.
    addChildComponent (knobWhenOff);
    addChildComponent (knobWhenOn);
    hostContextProvider.registerParameterComponent (knobWhenOn, paramWhenOn);
    hostContextProvider.registerParameterComponent (knobWhenOff, paramWhenOff);

    // The board makes no knob for a parameter whose id followed by "__" appears in a custom component's name.
    setName (knobWhenOffParamID + "__" + knobWhenOnParamID + "__");
}

ControlSlider::~ControlSlider()
{
    // The switch callback reaches both knobs through this, so it ends first; the knob attachments
    // then detach while their sliders still exist.
    switchAttachment.reset();
    knobWhenOff.attachment.reset();
    knobWhenOn.attachment.reset();
}

void ControlSlider::showKnobFor (float switchValue)
{
    // An exact comparison on the unnormalised value: 0 or 0.5 shows the off knob.
    const auto on = switchValue == 1.0f;
    knobWhenOff.setVisible (! on);
    knobWhenOn.setVisible (on);

    // The board paints the name as the label.
    setName ((on ? paramWhenOn : paramWhenOff).name);

    // The label lies outside this component's own painting, so the parent must redraw; there is
    // none before the slider is added.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void ControlSlider::visibilityChanged()
{
    showKnobFor (vts.getRawParameterValue (switchID)->load());
}

void ControlSlider::resized()
{
    // The hidden knob is laid out too, so a later switch change needs no new layout.
    for (auto* knob : { &knobWhenOn, &knobWhenOff })
        mirrorSliderLayout (*this, *knob);
}

void ControlSlider::colourChanged()
{
    for (auto* knob : { &knobWhenOn, &knobWhenOff })
        mirrorSliderColours (*this, *knob);
}
