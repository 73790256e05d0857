#pragma once

#include "HostContextProvider.h"

#include <thrum/core/FloatParameter.h>

#include <memory>

/**
    The knob of every processor editor: a slider bound to one float parameter
    that shows the parameter's own value by the angle of a pointer over the
    knob body, and the value the processors read after the host's modulation
    by a coloured ring segment around it. A right click opens the host's
    context menu for the parameter.

    Where the host can modulate parameters (the CLAP wrapper), a 31 ms timer
    repaints the knob whenever the modulated value has moved; elsewhere the
    knob runs no timer. Message thread only.
*/
class ModulatableSlider : public juce::Slider,
                          private juce::Timer
{
public:
    /** Style, range, text box and attachment are the caller's. */
    ModulatableSlider (const ferrox::FloatParameter& param, ferrox::HostContextProvider& hostContextProvider);
    ~ModulatableSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Binds the slider to the parameter tree; created by the code that places the knob. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    /** The knob drawables, parsed once and shared by every knob alive. */
    struct KnobAssets
    {
        KnobAssets();
        ~KnobAssets();

        std::unique_ptr<juce::Drawable> knob;
        std::unique_ptr<juce::Drawable> pointer;
    };

    /** The value (in the parameter's units) the last paint showed on the ring. */
    double getModulatedValue() const noexcept { return modulatedValue; }

    static constexpr int modulationTimerPeriodMs = 31;

protected:
    void drawRotaryKnob (juce::Graphics& g, juce::Rectangle<int> bounds);
    void drawLinearKnob (juce::Graphics& g, juce::Rectangle<int> bounds);

    const ferrox::FloatParameter& param;
    ferrox::HostContextProvider& hostContextProvider;
    double modulatedValue;
    std::shared_ptr<KnobAssets> knobAssets;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatableSlider)
};
