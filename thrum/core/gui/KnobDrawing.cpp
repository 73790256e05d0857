/*
 * Works out where the parts of a knob go and paints them, in a rotary and a linear form. For the
 * rotary form a caller first asks for a layout, stops if there is none, and passes it to
 * drawRotary with the pointer angle and two ring segments. Nothing is stored here between calls,
 * but drawRotary leaves its rotation set on the pointer image it is given.
 */
#include "KnobDrawing.h"

#include <cmath>

namespace ferrox
{
std::optional<KnobDrawing::RotaryLayout> KnobDrawing::getRotaryLayout (juce::Rectangle<int> sliderBounds)
{
    const auto smallerSide = juce::jmin (sliderBounds.getWidth(), sliderBounds.getHeight());
    // The smallest accepted side, 16, still leaves a ring 8 pixels across.
    if (smallerSide < 16)
        return std::nullopt;

    RotaryLayout layout;
    // An even diameter has a whole half, so the casts for the ring square lose nothing. Bounds of
    // 61 by 80 at the origin give a diameter of 52, the centre (31, 40), as halves round up, a
    // ring square starting at (5, 14) and a knob side of 39.
    layout.diameter = (smallerSide & ~1) - 8;
    layout.centre = { sliderBounds.getX() + (int) std::floor ((float) sliderBounds.getWidth() * 0.5f + 0.5f),
                      sliderBounds.getY() + (int) std::floor ((float) sliderBounds.getHeight() * 0.5f + 0.5f) };

    const auto halfDiameter = (float) layout.diameter * 0.5f;
    layout.ringSquare = { (int) ((float) layout.centre.x - halfDiameter),
                          (int) ((float) layout.centre.y - halfDiameter),
                          layout.diameter,
                          layout.diameter };

    const auto knobSide = 0.75f * (float) layout.diameter;
    layout.knobSquare = { (float) layout.centre.x - knobSide * 0.5f,
                          (float) layout.centre.y - knobSide * 0.5f,
                          knobSide,
                          knobSide };
    return layout;
}

float KnobDrawing::getPointerAngle (double proportion) noexcept
{
    // Gives -150 degrees at 0, straight up at 0.5 and 75 degrees at 0.75. The proportion is not
    // clamped, so values outside 0..1 turn the pointer further.
    return (float) ((proportion - 0.5) * 300.0 / 360.0 * juce::MathConstants<double>::twoPi);
}

void KnobDrawing::drawRotary (juce::Graphics& g, const RotaryLayout& layout,
                              juce::Drawable& knob, juce::Drawable& pointer,
                              float pointerAngle, float opacity,
                              const RingSegment& track, const RingSegment& value)
{
    // The pointer image repeats the knob circle invisibly, so its bounds are
    // nearly the knob's and it turns about the knob's centre.
    const auto pointerBounds = pointer.getBounds().toFloat();
    // setTransform replaces the previous rotation, so turns do not add up between calls. getBounds
    // leaves the transform out, which keeps the pivot the same however the pointer was last
    // turned. The rotation must be set before the pointer is drawn.
    pointer.setTransform (juce::AffineTransform::rotation (pointerAngle,
                                                           pointerBounds.getX() + pointerBounds.getWidth() * 0.5f,
                                                           pointerBounds.getY() + pointerBounds.getHeight() * 0.5f));

    knob.drawWithin (g, layout.knobSquare, juce::RectanglePlacement::stretchToFit, opacity);
    pointer.drawWithin (g, layout.knobSquare, juce::RectanglePlacement::stretchToFit, opacity);

    const auto ringArea = layout.ringSquare.toFloat();
    // The value is painted second, so it covers the track where they overlap. With a diameter of
    // 52 the ring is 2.6 pixels thick and clears the 39 pixel knob by 3.9 pixels.
    for (const auto* segment : { &track, &value })
    {
        juce::Path ring;
        ring.addPieSegment (ringArea, segment->startAngle, segment->endAngle, 0.9f);
        g.setColour (segment->colour);
        g.fillPath (ring);
    }
}

bool KnobDrawing::isRotaryStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::Rotary
        || style == juce::Slider::RotaryHorizontalDrag
        || style == juce::Slider::RotaryVerticalDrag
        || style == juce::Slider::RotaryHorizontalVerticalDrag;
}

// IncDecButtons belongs to none of the three style groups, so false here does not imply
// horizontal.
bool KnobDrawing::isVerticalStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::LinearVertical
        || style == juce::Slider::LinearBarVertical
        || style == juce::Slider::TwoValueVertical
        || style == juce::Slider::ThreeValueVertical;
}

bool KnobDrawing::isHorizontalStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::LinearHorizontal
        || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal
        || style == juce::Slider::ThreeValueHorizontal;
}

void KnobDrawing::drawLinear (juce::Graphics& g, juce::Rectangle<int> bounds, bool horizontal,
                              float thumbPosition, float linePosition, int thumbSize,
                              juce::Drawable& knob, float opacity,
                              juce::Colour trackColour, juce::Colour lineColour)
{
    const auto x = (float) bounds.getX();
    const auto y = (float) bounds.getY();
    const auto w = (float) bounds.getWidth();
    const auto h = (float) bounds.getHeight();

    // A vertical slider starts at the bottom because y grows downwards. The thumb and line
    // positions share the coordinates of bounds and are not offsets from its edge.
    const auto start = horizontal ? juce::Point<float> (x, y + h * 0.5f) : juce::Point<float> (x + w * 0.5f, y + h);
    const auto end = horizontal ? juce::Point<float> (x + w, y + h * 0.5f) : juce::Point<float> (x + w * 0.5f, y);
    const auto lineEnd = horizontal ? juce::Point<float> (linePosition, y + h * 0.5f) : juce::Point<float> (x + w * 0.5f, linePosition);
    const auto thumbCentre = horizontal ? juce::Point<float> (thumbPosition, y + h * 0.5f) : juce::Point<float> (x + w * 0.5f, thumbPosition);

    // A quarter of the slider's cross side, up to 6 pixels: 16 gives 4, and 24 or more gives 6.
    // The rounded ends reach half the thickness beyond the end points.
    const juce::PathStrokeType stroke (juce::jmin (0.25f * (horizontal ? h : w), 6.0f),
                                       juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path track;
    track.startNewSubPath (start);
    track.lineTo (end);
    g.setColour (trackColour);
    g.strokePath (track, stroke);

    // Painting order matters: the value line covers the track, and the thumb covers the line's
    // end.
    juce::Path line;
    line.startNewSubPath (start);
    line.lineTo (lineEnd);
    g.setColour (lineColour);
    g.strokePath (line, stroke);

    const auto side = (float) thumbSize;
    knob.drawWithin (g, juce::Rectangle<float> (side, side).withCentre (thumbCentre),
                     juce::RectanglePlacement::stretchToFit, opacity);
}
} // namespace ferrox
