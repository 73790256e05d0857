/*
 * Draws one line of text, either bare or centred in a framed box. Both widgets register the bold
 * font when built, keep its id and select it again whenever they paint text. Their setters only
 * store values for the next paint and do not ask for one.
 */
#include <tallow/Widgets/src/NanoLabel.hpp>
#include <tallow/Widgets/src/Fonts.hpp>

#include <cmath>

START_NAMESPACE_DISTRHO

NanoLabel::NanoLabel (Widget* parent, const Size<uint>& size)
    : MartenWidget (parent, size),
      fontSizePixels (static_cast<float> (12.0 * scaleFactor)),
      fontId (Fonts::registerBold (*this))
{
}

void NanoLabel::onNanoDisplay()
{
    // Null and empty text both draw nothing, so either one hides the label.
    if (text == nullptr || *text == '\0')
        return;

    fontFaceId (fontId);
    fontSize (fontSizePixels);
    fillColor (color);
    textAlign (align);
    // The qualifier is needed because the member named text hides the drawing function.
    NanoVG::text (margin.left, margin.top, text, nullptr);
}

// ---------------------------------------------------------------------------

LabelBox::LabelBox (Widget* parent, const Size<uint>& size)
    : MartenWidget (parent, size),
      fontId (Fonts::registerBold (*this))
{
}

void LabelBox::onNanoDisplay()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);

    beginPath();
    rect (0.0f, 0.0f, w, h);
    fillColor (Color (34, 34, 34));
    fill();
    strokeColor (Color (64, 64, 64));
    strokeWidth (2.0f * s);
    stroke();

    beginPath();
    moveTo (2.0f * s, 2.0f * s);
    lineTo (w - 2.0f * s, 2.0f * s);
    strokeColor (Color (0, 0, 0));
    strokeWidth (2.0f * s);
    stroke();

    // The frame is already painted, so a box without a caption still appears.
    if (text == nullptr || *text == '\0')
        return;

    fontFaceId (fontId);
    fontSize (16.0f * s);
    fillColor (Color (255, 255, 255));
    textAlign (ALIGN_CENTER | ALIGN_MIDDLE);
    // The height works out as h / 2 + s, slightly below the middle: h = 20 and s = 1 give 11.
    NanoVG::text (std::round (w / 2.0f), std::round ((6.0f * s + h) / 2.0f - 2.0f * s), text, nullptr);
}

END_NAMESPACE_DISTRHO
