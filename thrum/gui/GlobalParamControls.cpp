/*
 * Builds a control for each global parameter it finds in the tree and divides the component's
 * width evenly among them. The constructor looks parameters up by ID, creates a box or slider,
 * registers it with the host context provider, attaches it and then hands it to the owned array
 * that resized walks. A parameter that is not found yields no control and takes no slot, so the
 * rest become wider. The oversampling menu is a plain member, coloured last and placed in the slot
 * after the sliders.
 */
#include "GlobalParamControls.h"

#include "ToolBarLayout.h"

#include <thrum/core/FloatParameter.h>

namespace
{
/** Identifier and label of each slider of the strip, left to right. */
struct SliderSpec
{
    const char* paramID;
    const char* label;
};

constexpr SliderSpec sliderSpecs[] = {
    { "in_gain", "Input" },
    { "out_gain", "Output" },
    { "dry_wet", "Dry/Wet" },
};

constexpr const char* channelModeID = "mono_mode";
} // namespace

GlobalParamControls::GlobalParamControls (juce::AudioProcessorValueTreeState& vts,
                                          ferrox::VariableOversampling<float>& oversampling,
                                          ferrox::HostContextProvider& hostContextProvider)
    : osMenu (oversampling, vts)
{
    auto box = std::make_unique<BoxWithAttachment>();
    addAndMakeVisible (*box);
    if (auto* modeParam = dynamic_cast<juce::RangedAudioParameter*> (vts.getParameter (channelModeID)))
    {
        hostContextProvider.registerParameterComponent (*box, *modeParam);
        box->setName (modeParam->name);

        const auto choices = modeParam->getAllValueStrings();
        // Item IDs run from 1 because a ComboBox keeps 0 for "nothing selected": choice 0 gets ID
        // 1, choice 2 gets ID 3.
        for (int i = 0; i < choices.size(); ++i)
            box->addItem (choices[i], i + 1);
        box->setSelectedItemIndex (0, juce::dontSendNotification);

        box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (controlBackgroundColour));
        box->setColour (juce::ComboBox::outlineColourId, juce::Colour (outlineColour));
        box->setColour (juce::ComboBox::textColourId, juce::Colour (textColour));
        box->setColour (juce::ComboBox::arrowColourId, juce::Colour (outlineColour));

        // Made after the items are in, because the attachment turns the parameter's value into an
        // item index as soon as it starts and needs the full item count for that.
        box->attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (vts, channelModeID, *box);
        boxes.add (box.release());
    }
    else
    {
        // The box still belongs to the local pointer and dies with the constructor. The array
        // stays empty, so resized reserves no slot for it.
        removeChildComponent (box.get());
    }

    for (const auto& spec : sliderSpecs)
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter (spec.paramID));
        if (param == nullptr)
        {
            // A missing ID, or a parameter of another class, stops a debug build here; a release
            // build just leaves this slider out.
            jassertfalse;
            continue;
        }

        auto slider = std::make_unique<SliderWithAttachment> (*param, hostContextProvider);
        hostContextProvider.registerParameterComponent (*slider, *param);
        addAndMakeVisible (*slider);

        slider->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, spec.paramID, *slider);
        slider->setName (spec.label);
        slider->setColour (juce::Slider::backgroundColourId, juce::Colour (controlBackgroundColour));
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (textColour));
        sliders.add (slider.release());
    }

    addAndMakeVisible (osMenu);
    osMenu.setColour (OversamplingMenu::backgroundColourId, juce::Colour (controlBackgroundColour));
    osMenu.setColour (OversamplingMenu::outlineColourId, juce::Colour (outlineColour));
    osMenu.setColour (OversamplingMenu::textColourId, juce::Colour (textColour));
    osMenu.setColour (OversamplingMenu::accentColourId, juce::Colour (accentColour));
    // Has to follow the four setColour calls: it copies the menu's own colour IDs to those a
    // ComboBox draws with, and rebuilds the items if the accent differs from the one last used.
    osMenu.updateColours();
    osMenu.repaint();
}

GlobalParamControls::~GlobalParamControls() = default;

void GlobalParamControls::resized()
{
    // The extra one is the oversampling menu. With one box and three sliders there are five slots,
    // each a fifth of the width.
    const auto numSlots = boxes.size() + sliders.size() + 1;
    const auto slotFraction = 1.0f / (float) numSlots;
    const auto slotWidth = toolbar_layout::nearest ((float) getWidth() * slotFraction);

    auto bounds = getLocalBounds();
    for (auto* box : boxes)
        box->setBounds (bounds.removeFromLeft (slotWidth).reduced (3, 5));
    for (auto* slider : sliders)
        slider->setBounds (bounds.removeFromLeft (slotWidth).reduced (2, 3));
    osMenu.setBounds (bounds.removeFromLeft (slotWidth).reduced (2, 5));
}
