/*
 * Reports new wheel values to a listener and paints the oversampling selector: a shaded panel, two
 * arrow heads and a glowing label. The value is an index rather than the factor itself, and
 * labelFor() turns it into text. Stepping and clamping belong to the behaviour base class, so this
 * code just forwards and shows the result.
 */
#include <tallow/Widgets/src/NanoWheel.hpp>
#include <tallow/Widgets/src/Fonts.hpp>

#include <cmath>

START_NAMESPACE_DISTRHO

NanoWheel::NanoWheel (Widget* parent, const Size<uint>& size)
    : ControlWidget (parent, size)
{
}

void NanoWheel::valueChanged (int newValue)
{
    if (callback != nullptr)
        callback->onWheelChanged (this, newValue);
}

// ---------------------------------------------------------------------------

OversampleWheel::OversampleWheel (Widget* parent, const Size<uint>& size)
    : NanoWheel (parent, size),
      fontSizePixels (static_cast<float> (18.0 * scaleFactor)),
      labelFont (Fonts::registerBold (*this))
{
}

const char* OversampleWheel::labelFor (int value) noexcept
{
    static const char* const labels[] = { "", "2x", "4x", "8x", "16x" };
    // The factor is 2 to the power of the index, so 3 gives "8x". A value outside 0 to 4 gets the
    // empty text instead of reading past the table.
    return value >= 0 && value < 5 ? labels[value] : "";
}

void OversampleWheel::draw()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);

    beginPath();
    roundedRect (0.0f, 0.0f, w, h, 5.0f);
    fillColor (Color (27, 27, 27));
    fill();

    beginPath();
    rect (2.0f * s, 2.0f * s, w - 4.0f * s, h - 4.0f * s);
    fillPaint (linearGradient (2.0f * s, 2.0f * s, 2.0f * s, h, Color (54, 52, 88), Color (38, 37, 51)));
    fill();

    beginPath();
    moveTo (2.0f * s, 2.0f * s);
    lineTo (w - 2.0f * s, 2.0f * s);
    strokeColor (Color (72, 137, 208));
    strokeWidth (1.4f * s);
    stroke();

    const auto arrow = [this, s] (float x1, float y1, float x2, float y2, float x3, float y3)
    {
        beginPath();
        moveTo (x1, y1);
        lineTo (x2, y2);
        lineTo (x3, y3);
        closePath();
        fillColor (Color (255, 255, 255));
        fill();
        strokeColor (Color (0, 0, 0));
        strokeWidth (s);
        stroke();
    };
    // The first point is the tip. Here it lies at 5 * s, above the base at 11 * s; the second call
    // measures the same distances from the bottom edge, so that arrow points down.
    arrow (w - 8.0f * s, 5.0f * s, w - 12.0f * s, 11.0f * s, w - 4.0f * s, 11.0f * s);
    arrow (w - 8.0f * s, h - 5.0f * s, w - 12.0f * s, h - 11.0f * s, w - 4.0f * s, h - 11.0f * s);

    // The panel and arrows stay visible at 0; just the label is left out, which is why this test
    // comes after them.
    if (getValue() <= 0)
        return;

    const char* const label = labelFor (getValue());
    const float x = std::round (w - 15.0f * s);
    // Rounded so the text sits on a whole pixel: h = 29 gives just under 20, and so 20.
    const float y = std::round (h * 0.6896551f);

    fontFaceId (labelFont);
    fontSize (fontSizePixels);
    textAlign (ALIGN_CENTER | ALIGN_RIGHT);
    fillColor (Color (193, 219, 240));
    text (x, y, label, nullptr);

    // A blurred, translucent second pass over the same spot makes the glow. The blur is set back
    // to 0 because it would otherwise carry over to later text in the frame.
    fontBlur (5.0f);
    fillColor (Color (255, 255, 255, 0.4f));
    text (x, y, label, nullptr);
    fontBlur (0.0f);
}

END_NAMESPACE_DISTRHO
