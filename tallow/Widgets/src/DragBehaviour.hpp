#pragma once

#include <tallow/Widgets/src/ControlView.hpp>

#include "Widget.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Widget;

/**
    The left-button drag that knobs and wheels share: a left press inside
    starts it at the pointer, the left release ends it, and while it lasts
    the other buttons are swallowed.
*/
class DragBehaviour
{
public:
    explicit DragBehaviour (ControlView& view) noexcept : view (view) {}
    virtual ~DragBehaviour() = default;

    bool mouseEvent (const Widget::MouseEvent& event);

protected:
    virtual void onMouseDown() {}
    virtual void onMouseUp() {}

    ControlView& view;
    bool mouseDown = false;
    /** Where the previous step of the drag left the pointer. */
    Point<double> lastMousePos;
};

END_NAMESPACE_DISTRHO
