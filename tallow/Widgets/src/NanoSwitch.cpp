/*
 * Reports flips to a listener and paints two switches, one that jumps between its positions and
 * one whose light fades. The sliding switch reads its position directly while drawing. The glowing
 * one passes each state change to its animation, steps that on idle ticks and repaints when step()
 * says so, and takes its changing colours from it in draw().
 */
#include <tallow/Widgets/src/NanoSwitch.hpp>

#include "Application.hpp"

START_NAMESPACE_DISTRHO

NanoSwitch::NanoSwitch (Widget* parent, const Size<uint>& size)
    : ControlWidget (parent, size)
{
}

void NanoSwitch::switchToggled()
{
    // A user's press leads here but setDown() does not, so a listener can mirror a parameter into
    // the switch without starting a loop.
    if (callback != nullptr)
        callback->onSwitchToggled (this);
}

// ---------------------------------------------------------------------------

BipolarModeSwitch::BipolarModeSwitch (Widget* parent, const Size<uint>& size)
    : NanoSwitch (parent, size)
{
}

void BipolarModeSwitch::draw()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);

    beginPath();
    ellipse (w / 2.0f, h / 2.0f, w / 2.0f - s, h / 2.0f - s);
    fillColor (Color (0, 0, 0));
    fill();

    beginPath();
    // The offset equals the knob's radius, so the knob just touches the top or bottom edge: with h
    // = 30 and s = 1 the centre is at 6 or 24.
    circle (w / 2.0f, isDown() ? h - 6.0f * s : 6.0f * s, 6.0f * s);
    fillColor (Color (140, 140, 140));
    fill();
}

// ---------------------------------------------------------------------------

namespace
{
/** The inner glow gradient of a DC switch of width w, with its two colours. */
NanoVG::Paint socketGlow (NanoVG& context, float w, float s, const Color& inner, const Color& outer)
{
    // The outer radius reaches the sides of the inner rectangle: w = 30 and s = 1 give 10.
    return context.radialGradient (w / 2.0f, w / 2.0f, 0.5f, (w - 10.0f * s) / 2.0f, inner, outer);
}
} // namespace

// The glow paints are built once, from the size and scale at construction. Passing *this is
// possible here because the base classes are already constructed when members are initialised.
RemoveDCSwitch::RemoveDCSwitch (Widget* parent, const Size<uint>& size)
    : NanoSwitch (parent, size),
      glow (socketGlow (*this, static_cast<float> (size.getWidth()), static_cast<float> (scaleFactor),
                        Color (113, 113, 113), Color (73, 73, 73, 0.0f)),
            socketGlow (*this, static_cast<float> (size.getWidth()), static_cast<float> (scaleFactor),
                        Color (254, 224, 191), Color (240, 199, 154, 0.0f)))
{
    getApp().addIdleCallback (this);
}

RemoveDCSwitch::~RemoveDCSwitch()
{
    getApp().removeIdleCallback (this);
}

void RemoveDCSwitch::onStateChanged()
{
    // isDown() already gives the new position, as the behaviour stores it before calling this.
    glow.setOn (isDown());
}

void RemoveDCSwitch::idleCallback()
{
    if (glow.step())
        repaint();
}

void RemoveDCSwitch::draw()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);

    // Painted from back to front: the light spreads over the whole widget first, then the socket
    // and the inner rectangle cover its middle.
    beginPath();
    fillPaint (boxGradient (5.0f * s, 5.0f * s, w - 10.0f * s, h - 10.0f * s, 4.0f * s, 12.6f * s,
                            glow.glowIcol, Color (210, 123, 30, 0.0f)));
    roundedRect (0.0f, 0.0f, w, h, 6.0f * s);
    fill();

    beginPath();
    roundedRect (3.0f * s, 3.0f * s, w - 6.0f * s, h - 6.0f * s, 4.0f * s);
    fillColor (glow.socketColor);
    fill();

    beginPath();
    roundedRect (5.0f * s, 5.0f * s, w - 10.0f * s, h - 10.0f * s, 2.0f * s);
    fillColor (glow.mainRectColor);
    fill();

    // The outer glow colours have zero alpha, so the rectangle below shows through towards the
    // edges.
    beginPath();
    rect (5.0f * s, 5.0f * s, w - 10.0f * s, h - 10.0f * s);
    fillPaint (glow.socketGlowPaint);
    fill();
}

END_NAMESPACE_DISTRHO
