#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ferrox
{
/**
    The knob drawing shared by the framework look-and-feel and the modulatable
    knob: a knob-body image with a pointer image turned over it, inside a ring
    of two pie segments (the track and the value or modulation amount), and
    the linear form with the knob image as its thumb.
*/
struct KnobDrawing
{
    /** Where the parts of a rotary knob go inside the slider bounds. */
    struct RotaryLayout
    {
        /** The ring's diameter: the smaller side with its lowest bit cleared, less 8. */
        int diameter = 0;
        juce::Point<int> centre;
        /** The square both ring segments are drawn in. */
        juce::Rectangle<int> ringSquare;
        /** The square the knob body and pointer images are stretched into (0.75 of the ring). */
        juce::Rectangle<float> knobSquare;
    };

    /** Rotary layout for these slider bounds; none when a side is below 16 pixels (nothing is drawn). */
    static std::optional<RotaryLayout> getRotaryLayout (juce::Rectangle<int> sliderBounds);

    /** Pointer angle in radians, clockwise from straight up: the pointer sweeps 300 degrees over 0..1. */
    static float getPointerAngle (double proportion) noexcept;

    /** Start and end of the track ring used by the knob (radians clockwise from 12 o'clock). */
    static constexpr float ringStartAngle = 1.2f * juce::MathConstants<float>::pi;
    static constexpr float ringEndAngle = 2.8f * juce::MathConstants<float>::pi;

    /** Opacity of the whole knob: disabled knobs are drawn at 0.4. */
    static float getOpacity (const juce::Component& slider) noexcept { return slider.isEnabled() ? 1.0f : 0.4f; }

    /** A ring segment; colours arrive with the opacity already applied. */
    struct RingSegment
    {
        float startAngle;
        float endAngle;
        juce::Colour colour;
    };

    /**
        Draws the rotary knob: the knob body, then the pointer turned by
        pointerAngle about its own bounds' centre, both at the given opacity,
        then the track and value ring segments (inner proportion 0.9).
    */
    static void drawRotary (juce::Graphics& g, const RotaryLayout& layout,
                            juce::Drawable& knob, juce::Drawable& pointer,
                            float pointerAngle, float opacity,
                            const RingSegment& track, const RingSegment& value);

    /** The four rotary styles, drawn as a knob. */
    static bool isRotaryStyle (juce::Slider::SliderStyle style) noexcept;

    /** Whether a non-rotary style is drawn horizontally (every other non-rotary style is vertical). */
    static bool isHorizontalStyle (juce::Slider::SliderStyle style) noexcept;

    /** The styles whose slider runs vertically. */
    static bool isVerticalStyle (juce::Slider::SliderStyle style) noexcept;

    /**
        Draws the linear form in the slider bounds: the track along the middle,
        the value line from the track's start to linePosition, and the knob
        image as a thumb of side thumbSize centred at thumbPosition (positions
        in pixels along the slider's axis).
    */
    static void drawLinear (juce::Graphics& g, juce::Rectangle<int> bounds, bool horizontal,
                            float thumbPosition, float linePosition, int thumbSize,
                            juce::Drawable& knob, float opacity,
                            juce::Colour trackColour, juce::Colour lineColour);
};
} // namespace ferrox
