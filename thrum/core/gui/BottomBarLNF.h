#pragma once

#include "FerxLNF.h"

/**
    The look of the tool bar's global parameter sliders: a slider is drawn as
    its name and a colon, right-aligned, followed by its editable value box,
    the two centred together in the slider's width.
*/
class BottomBarLNF : public ferrox::FerxLNF
{
public:
    BottomBarLNF() = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    /** Font height of the caption and value: half the slider's height, at most 19. */
    static float getFontHeight (int sliderHeight) noexcept { return juce::jmin (19.0f, 0.5f * (float) sliderHeight); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBarLNF)
};
