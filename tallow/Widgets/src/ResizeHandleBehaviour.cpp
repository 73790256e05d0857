/*
 * Turns a left-button drag on the grip into window sizes, holding on to mouse events from the
 * press until the release.
 */
#include <tallow/Widgets/src/ResizeHandleBehaviour.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

void ResizeHandleBehaviour::setMinSize (int width, int height) noexcept
{
    minWidth = width;
    minHeight = height;
}

bool ResizeHandleBehaviour::mouseEvent (const Widget::MouseEvent& event)
{
    if (mouseDown)
    {
        // The release counts wherever the pointer is; other buttons are swallowed without ending
        // the drag.
        if (event.button == 1 && ! event.press)
            mouseDown = false;
        return true;
    }

    if (event.button == 1 && event.press && view.viewContains (event.pos))
    {
        mouseDown = true;
        return true;
    }

    return false;
}

bool ResizeHandleBehaviour::motionEvent (const Widget::MotionEvent& event)
{
    if (! mouseDown)
        return view.viewContains (event.pos);

    const auto w = static_cast<int> (view.viewWidth());
    const auto h = static_cast<int> (view.viewHeight());
    const auto position = view.viewAbsolutePosition();

    // The pointer position is relative to the grip, so the grip's own position is added. For a
    // 16-pixel grip at 784 with the pointer at 18, the width is 16 + 10 + 784 = 810: the window
    // grows from 800 by the distance past the grip's centre.
    const int width = std::max (w + static_cast<int> (event.pos.getX() - w / 2) + position.getX(), minWidth);
    const int height = std::max (h + static_cast<int> (event.pos.getY() - h / 2) + position.getY(), minHeight);

    view.moveViewTo (width - w, height - h);
    handleMoved (width, height);
    return true;
}

END_NAMESPACE_DISTRHO
