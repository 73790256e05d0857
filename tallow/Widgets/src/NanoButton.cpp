/*
 * Turns a finished click into a callback and paints two buttons as vector shapes. The click
 * arrives through buttonClicked(), which passes the button itself on, so one listener can tell
 * several buttons apart. The draw() methods only read size, direction and button state, and keep
 * nothing from one frame to the next.
 */
#include <tallow/Widgets/src/NanoButton.hpp>

START_NAMESPACE_DISTRHO

NanoButton::NanoButton (Widget* parent, const Size<uint>& size)
    : ControlWidget (parent, size)
{
}

void NanoButton::buttonClicked()
{
    // Without a listener the click is dropped, so a button may be shown before setCallback() is
    // called.
    if (callback != nullptr)
        callback->onButtonPressed (this);
}

// ---------------------------------------------------------------------------

ArrowButton::ArrowButton (Widget* parent, const Size<uint>& size)
    : NanoButton (parent, size)
{
}

void ArrowButton::draw()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    beginPath();
    rect (0.0f, 0.0f, w, h);
    fillColor (Color (52, 52, 52));
    fill();
    strokeColor (Color (64, 64, 64));
    strokeWidth (2.0f);
    stroke();

    // Drawn pointing right; the left arrow is its mirror image.
    if (arrowDirection == ArrowDirection::Left)
    {
        // Together these map x to w - x: in a button 20 pixels wide, the tip at 15 is painted at
        // 5. The translation must come first, as the scale then works in the moved space.
        translate (w, 0.0f);
        scale (-1.0f, 1.0f);
    }

    beginPath();
    moveTo (5.0f, 5.0f);
    lineTo (5.0f, h - 5.0f);
    lineTo (w - 5.0f, h / 2.0f);
    closePath();
    fillColor (Color (255, 255, 255));
    fill();
}

// ---------------------------------------------------------------------------

ResetGraphButton::ResetGraphButton (Widget* parent, const Size<uint>& size)
    : NanoButton (parent, size)
{
}

void ResetGraphButton::draw()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);
    const Color white (255, 255, 255);

    strokeWidth (3.0f * s);
    strokeColor (white);

    // A circle open on the left, then the arrow head at its upper end.
    beginPath();
    // The angles are about 199 and 171 degrees, so running clockwise from the first to the second
    // leaves a gap of 28 degrees.
    arc (w / 2.0f, h / 2.0f, w / 2.0f - 6.0f * s, 3.4732101f, 2.9845099f, CW);
    stroke();

    beginPath();
    moveTo (6.0f * s, 6.0f * s);
    lineTo (6.0f * s, w / 2.0f - 3.0f * s);
    lineTo (w / 2.0f - 3.0f * s, w / 2.0f - 3.0f * s);
    stroke();

    if (getButtonState() == ButtonState::Hover || getButtonState() == ButtonState::Down)
    {
        beginPath();
        roundedRect (2.0f * s, 2.0f * s, w - 4.0f * s, h - 4.0f * s, 4.0f * s);
        strokeColor (white);
        strokeWidth (1.0f * s);
        stroke();
    }
}

END_NAMESPACE_DISTRHO
