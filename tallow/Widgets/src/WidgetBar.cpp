/*
 * Paints a bar with a radial fill and a bordering gradient, both prepared in the constructor from
 * the initial size and replaceable through the setters.
 */
#include <tallow/Widgets/src/WidgetBar.hpp>

START_NAMESPACE_DISTRHO

WidgetBar::WidgetBar (Widget* parent, const Size<uint>& size)
    : MartenWidget (parent, size)
{
    const auto w = static_cast<float> (size.getWidth());
    const auto h = static_cast<float> (size.getHeight());
    // The inner radius is h and the outer w / 2: a bar of 600 by 40 is lightest within 40 pixels
    // of its centre and darkens towards 300.
    fillPaintToUse = radialGradient (w / 2.0f, h / 2.0f, h, w / 2.0f, Color (71, 74, 80), Color (40, 42, 46));
    strokePaintToUse = linearGradient (0.0f, 0.0f, 0.0f, h, Color (43, 43, 43), Color (34, 34, 34));
}

void WidgetBar::onNanoDisplay()
{
    beginPath();
    rect (0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    fillPaint (fillPaintToUse);
    fill();
    strokePaint (strokePaintToUse);
    strokeWidth (strokeWidthToUse);
    stroke();
}

END_NAMESPACE_DISTRHO
