#pragma once

#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/ModulatableSlider.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    Hands a stand-in slider's style and text-box settings to the real knob
    that covers it, which then takes the stand-in's whole area.
*/
void mirrorSliderLayout (const juce::Slider& standIn, juce::Slider& knob);

/** Hands a stand-in slider's thumb and text-box colours to the real knob. */
void mirrorSliderColours (const juce::Slider& standIn, juce::Slider& knob);

/**
    One place in a processor's knob row for two parameters of which a switch
    selects one: the knob for the first parameter shows while the switch is
    not 1, the knob for the second while it is 1.

    The board treats this slider like any knob (style, text box, colours) and
    it hands those settings on to its two child knobs, which cover it; its own
    value is unused. Its name starts as both parameter ids, each followed by
    "__", so the board makes no knob of its own for either; from then on the
    name is the display name of the parameter shown, which the board paints
    as the label.

    Message thread only.
*/
class ControlSlider : public juce::Slider
{
public:
    /** Both knob parameters must be ferrox::FloatParameter; both knobs are registered with the provider. */
    ControlSlider (juce::AudioProcessorValueTreeState& vts,
                   ferrox::HostContextProvider& hostContextProvider,
                   const juce::String& knobWhenOffParamID,
                   const juce::String& knobWhenOnParamID,
                   const juce::String& switchParamID);
    ~ControlSlider() override;

    void visibilityChanged() override;
    void resized() override;
    void colourChanged() override;

    [[nodiscard]] ModulatableSlider& getKnobWhenOff() noexcept { return knobWhenOff; }
    [[nodiscard]] ModulatableSlider& getKnobWhenOn() noexcept { return knobWhenOn; }

private:
    static ferrox::FloatParameter& floatParameter (juce::AudioProcessorValueTreeState& vts, const juce::String& paramID);

    void showKnobFor (float switchValue);

    juce::AudioProcessorValueTreeState& vts;
    const juce::String switchID;
    const ferrox::FloatParameter& paramWhenOff;
    const ferrox::FloatParameter& paramWhenOn;
    ModulatableSlider knobWhenOff;
    ModulatableSlider knobWhenOn;
    std::unique_ptr<juce::ParameterAttachment> switchAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSlider)
};
