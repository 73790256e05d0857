#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws a rotary knob as one frame of a film strip: a picture of square
    frames stacked vertically, from the minimum (top) to the maximum
    (bottom). The frame shown is the knob's position rounded up, so any value
    above the minimum already moves the knob off its first frame.
*/
class myLookAndFeel : public juce::LookAndFeel_V4
{
public:
    myLookAndFeel() = default;
    ~myLookAndFeel() override = default;

    /** Uses image as the film strip (the image's pixels are shared, not copied). */
    void setFilmStrip (juce::Image image);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The frame index shown for a knob at this proportion of its range. */
    static int frameForProportion (double proportion, int numFrames) noexcept;

private:
    juce::Image filmStrip;
};
