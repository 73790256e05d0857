/*
 * Declares a background widget whose paints and border width are stored by setters and read at the
 * next paint.
 */
#pragma once

#include <tallow/Widgets/src/MartenWidget.hpp>

START_NAMESPACE_DISTRHO

/** A shaded bar behind a group of controls. */
class WidgetBar : public MartenWidget
{
public:
    WidgetBar (Widget* parent, const Size<uint>& size);

    // Like the other setters, this does not request a repaint.
    void setFillPaint (const Paint& paint) noexcept { fillPaintToUse = paint; }
    void setStrokePaint (const Paint& paint) noexcept { strokePaintToUse = paint; }
    void setStrokeWidth (float width) noexcept { strokeWidthToUse = width; }

protected:
    void onNanoDisplay() override;

private:
    Paint fillPaintToUse;
    Paint strokePaintToUse;
    // Used as given, without scaleFactor; a caller wanting a scaled border passes the scaled
    // width.
    float strokeWidthToUse = 2.0f;
};

END_NAMESPACE_DISTRHO
