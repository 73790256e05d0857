#pragma once

#include <tallow/Widgets/src/ControlView.hpp>

#include "Widget.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Widget;

/**
    The drag logic of the resize grip in the window's lower right corner: the
    window follows the pointer, which stays at the grip's centre, down to a
    minimum size; the grip moves along to stay in the corner.
*/
class ResizeHandleBehaviour
{
public:
    explicit ResizeHandleBehaviour (ControlView& view) noexcept : view (view) {}
    virtual ~ResizeHandleBehaviour() = default;

    void setMinSize (int width, int height) noexcept;

    bool mouseEvent (const Widget::MouseEvent& event);
    bool motionEvent (const Widget::MotionEvent& event);

protected:
    /** The window should now be this size. */
    virtual void handleMoved (int width, int height) = 0;

private:
    ControlView& view;
    bool mouseDown = false;
    int minWidth = 1;
    int minHeight = 1;
};

END_NAMESPACE_DISTRHO
