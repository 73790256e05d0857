#pragma once

#include <tallow/Widgets/src/ControlView.hpp>
#include <tallow/Widgets/src/Margin.hpp>

#include "NanoVG.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::NanoSubWidget;
using DGL_NAMESPACE::NanoVG;
using DGL_NAMESPACE::Widget;

/**
    Base of every custom control of the editor: a kit sub-widget with its own
    antialiased NanoVG context that remembers the window's scale factor, by
    which the controls multiply every size, line width and font size.

    It also answers the behaviours' questions about the widget (ControlView).
*/
class MartenWidget : public NanoSubWidget,
                     public ControlView
{
public:
    MartenWidget (Widget* parent, const Size<uint>& size);

    double getScaleFactor() const noexcept { return scaleFactor; }

    uint viewWidth() const noexcept override { return getWidth(); }
    uint viewHeight() const noexcept override { return getHeight(); }
    Point<int> viewAbsolutePosition() const noexcept override { return getAbsolutePos(); }
    void moveViewTo (int absoluteX, int absoluteY) override { setAbsolutePos (absoluteX, absoluteY); }
    void resizeView (uint width, uint height) override { setSize (width, height); }
    bool isViewVisible() const noexcept override { return isVisible(); }
    void setViewVisible (bool visible) override { setVisible (visible); }
    uint windowHeight() const noexcept override;
    void requestRepaint() override { repaint(); }

protected:
    const double scaleFactor;
};

END_NAMESPACE_DISTRHO
