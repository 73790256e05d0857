/*
 * Keeps the drag state for derived classes: mouseDown changes before each hook runs, and a left
 * release ends the drag even outside the view.
 */
#include <tallow/Widgets/src/DragBehaviour.hpp>

START_NAMESPACE_DISTRHO

bool DragBehaviour::mouseEvent (const Widget::MouseEvent& event)
{
    if (event.button != 1)
        return mouseDown;

    if (event.press)
    {
        if (! view.viewContains (event.pos))
            return false;

        lastMousePos = event.pos;
        mouseDown = true;
        onMouseDown();
        return true;
    }

    if (! mouseDown)
        return false;

    mouseDown = false;
    onMouseUp();
    return true;
}

END_NAMESPACE_DISTRHO
