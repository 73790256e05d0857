#pragma once

#include "OversamplingMenu.h"

#include <thrum/core/VariableOversampling.h>
#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/TextSlider.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The tool bar's strip of global parameter controls: the channel mode box,
    the "Input", "Output" and "Dry/Wet" text sliders and the oversampling
    menu, in equal slots from left to right. Every control is attached
    through the parameter tree, so each gesture is one undoable step in the
    plug-in's undo history, and the controls follow host and preset changes.
    It paints nothing itself. Message thread only.
*/
class GlobalParamControls : public juce::Component
{
public:
    /** A choice box that owns its attachment and releases it before the box goes. */
    struct BoxWithAttachment : juce::ComboBox
    {
        ~BoxWithAttachment() override { attachment.reset(); }
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    };

    /** A text slider that owns its attachment and releases it before the slider goes. */
    struct SliderWithAttachment : TextSlider
    {
        using TextSlider::TextSlider;
        ~SliderWithAttachment() override { attachment.reset(); }
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    using OversamplingMenu = ferrox::OversamplingMenu<ferrox::VariableOversampling<float>>;

    GlobalParamControls (juce::AudioProcessorValueTreeState& vts,
                         ferrox::VariableOversampling<float>& oversampling,
                         ferrox::HostContextProvider& hostContextProvider);
    ~GlobalParamControls() override;

    void resized() override;

    const juce::OwnedArray<BoxWithAttachment>& getBoxes() const noexcept { return boxes; }
    const juce::OwnedArray<SliderWithAttachment>& getSliders() const noexcept { return sliders; }
    OversamplingMenu& getOversamplingMenu() noexcept { return osMenu; }

    static constexpr juce::uint32 controlBackgroundColour = 0x00000000;
    static constexpr juce::uint32 outlineColour = 0xFFFFFFFF;
    static constexpr juce::uint32 textColour = 0xFF0EDED4;
    static constexpr juce::uint32 accentColour = 0xFFEAA92C;

private:
    juce::OwnedArray<BoxWithAttachment> boxes;
    juce::OwnedArray<SliderWithAttachment> sliders;
    OversamplingMenu osMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalParamControls)
};
