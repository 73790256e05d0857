/*
 * Reports knob changes to a listener and paints the round knob from its value and an animated
 * face. The knob is registered for idle callbacks for its whole life; each tick steps the
 * animation and asks for a repaint only when step() says so. The hover and press handlers just
 * tell the animation, and draw() picks up its current diameter and colours.
 */
#include <tallow/Widgets/src/NanoKnob.hpp>

#include "Application.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

NanoKnob::NanoKnob (Widget* parent, const Size<uint>& size)
    : ControlWidget (parent, size)
{
}

void NanoKnob::valueChanged (float newValue)
{
    if (callback != nullptr)
        callback->onKnobChanged (this, newValue);
}

// ---------------------------------------------------------------------------

VolumeKnob::VolumeKnob (Widget* parent, const Size<uint>& size)
    : NanoKnob (parent, size),
      face (static_cast<float> (size.getHeight()), scaleFactor)
{
    getApp().addIdleCallback (this);
}

VolumeKnob::~VolumeKnob()
{
    // Must happen before the knob is gone, or the next idle tick would call a destroyed object.
    getApp().removeIdleCallback (this);
}

void VolumeKnob::idleCallback()
{
    if (face.step())
        repaint();
}

void VolumeKnob::draw()
{
    constexpr float pi = 3.14159265358979f;
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);
    const float k = h / 2.0f;
    // Position within the range, from 0 to 1; the maximum must differ from the minimum.
    const float n = (getValue() - getMin()) / (getMax() - getMin());
    const float d = face.knobDiameter;
    const Color knobColor = getColor();

    Color trackColor (0, 0, 40);
    trackColor.interpolate (knobColor, 0.4f);

    beginPath();
    arc (k, k, k - 3.0f * s, 0.75f * pi, 0.25f * pi, CW);
    strokeWidth (3.5f * s);
    strokeColor (trackColor);
    stroke();

    beginPath();
    // The sweep starts at 135 degrees and spans 270: n = 0.5 ends at 1.5 pi, straight up, and n =
    // 1 at 2.25 pi, where the track ends too.
    arc (k, k, k - 3.0f * s, 0.75f * pi, (1.5f * n + 0.75f) * pi, CW);
    strokeWidth (3.5f * s);
    strokeColor (knobColor);
    stroke();

    beginPath();
    circle (k, k, d / 2.0f);
    strokePaint (linearGradient (0.0f, 0.0f, 0.0f, h - 10.0f * s, Color (190, 190, 190, 0.0f), Color (23, 23, 23, 1.0f)));
    strokeWidth (2.0f);
    fillPaint (linearGradient (k, 3.5f * s, k, d, face.gradientStartColor, face.gradientEndColor));
    fill();
    stroke();

    save();
    translate (k, k);
    // Turns about the knob's centre, which the two translations make the origin. At n = 0.5 the
    // turn is a full 2 pi, leaving the pointer upright as drawn.
    rotate (((n - 0.5f) * 1.5f + 2.0f) * pi);
    translate (-k, -k);
    beginPath();
    rect (k - 1.5f * s, d / 2.0f + 7.0f * s - k, 3.0f * s, d / 2.0f - 8.0f * s);
    fillColor (knobColor);
    fill();
    restore();
}

END_NAMESPACE_DISTRHO
