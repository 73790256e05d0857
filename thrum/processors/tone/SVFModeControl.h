#pragma once

#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/ModulatableSlider.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The SVF's one place in the knob row for its two ways of choosing the
    filter output: a box for the three-way "mode" while "multi_mode" is off,
    the knob for the continuous "multi_mode_type" while it is on. Toggling
    "multi_mode" (or undoing the toggle) swaps them at once.

    The board lays this slider out and colours it like any knob; it hands
    those settings to its knob, which covers it, and puts the box over its
    upper part. Its name starts as both parameter ids, each followed by "__",
    so the board makes no control of its own for either; from then on it is
    the display name of the parameter shown, which the board paints as the
    label.

    Message thread only.
*/
class ModeControl : public juce::Slider
{
public:
    /** The box's share of the component's height, from the top. */
    static constexpr float boxHeightProportion = 0.4f;

    ModeControl (juce::AudioProcessorValueTreeState& vts, ferrox::HostContextProvider& hostContextProvider);
    ~ModeControl() override;

    void visibilityChanged() override;
    void resized() override;
    void colourChanged() override;

    [[nodiscard]] juce::ComboBox& getBox() noexcept { return box; }
    [[nodiscard]] ModulatableSlider& getKnob() noexcept { return slider; }

private:
    static ferrox::FloatParameter& multiModeTypeParameter (juce::AudioProcessorValueTreeState& vts);

    void showControlFor (float multiModeValue);

    juce::AudioProcessorValueTreeState& vts;
    juce::ComboBox box;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> boxAttachment;
    ModulatableSlider slider;
    std::unique_ptr<juce::ParameterAttachment> multiModeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeControl)
};
