#pragma once

#include "DistrhoUtils.hpp"
#include "Geometry.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Point;
using DGL_NAMESPACE::Rectangle;
using DGL_NAMESPACE::Size;

/**
    What a control's behaviour needs of the widget that shows it.

    The behaviours (hit tests, drag and click state machines) are kept apart
    from drawing and windowing: the editor's widgets implement this with the
    kit's widget calls, and tests with a plain record, so the behaviours run
    without a display.
*/
class ControlView
{
public:
    virtual ~ControlView() = default;

    virtual uint viewWidth() const noexcept = 0;
    virtual uint viewHeight() const noexcept = 0;
    /** Top-left corner in window coordinates. */
    virtual Point<int> viewAbsolutePosition() const noexcept = 0;
    virtual void moveViewTo (int absoluteX, int absoluteY) = 0;
    virtual void resizeView (uint width, uint height) = 0;
    virtual bool isViewVisible() const noexcept = 0;
    virtual void setViewVisible (bool visible) = 0;
    /** Height of the window that holds the widget. */
    virtual uint windowHeight() const noexcept = 0;
    virtual void requestRepaint() = 0;

    /** Whether a point in the widget's own coordinates lies inside it or on its edge. */
    bool viewContains (double x, double y) const noexcept
    {
        return x >= 0.0 && y >= 0.0 && x <= static_cast<double> (viewWidth()) && y <= static_cast<double> (viewHeight());
    }

    bool viewContains (const Point<double>& position) const noexcept
    {
        return viewContains (position.getX(), position.getY());
    }
};

END_NAMESPACE_DISTRHO
