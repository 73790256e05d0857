/*
 * Turns mouse and motion events into clicks with two separate pieces of state: mouseDown remembers
 * an armed press, and state holds the look, which asks for a repaint whenever it is set. Both
 * handlers return true for an event they consume.
 */
#include <tallow/Widgets/src/ButtonBehaviour.hpp>

START_NAMESPACE_DISTRHO

void ButtonBehaviour::setButtonState (ButtonState newState)
{
    state = newState;
    view.requestRepaint();
}

bool ButtonBehaviour::mouseEvent (const Widget::MouseEvent& event)
{
    if (event.button != 1)
        return (event.button == 2 || event.button == 3) && mouseDown;

    if (event.press)
    {
        if (! view.viewContains (event.pos))
            return false;

        setButtonState (ButtonState::Down);
        mouseDown = true;
        return true;
    }

    if (! mouseDown)
        return false;

    mouseDown = false;
    if (view.viewContains (event.pos))
    {
        // Set before the callback, so a state chosen inside buttonClicked() is not overwritten
        // afterwards.
        setButtonState (ButtonState::Hover);
        buttonClicked();
    }
    else
    {
        setButtonState (ButtonState::Normal);
    }
    return true;
}

bool ButtonBehaviour::motionEvent (const Widget::MotionEvent& event)
{
    if (mouseDown)
    {
        setButtonState (ButtonState::Hover);
        return true;
    }

    if (! view.viewContains (event.pos))
    {
        // Tested first so that motion outside an idle button asks for no repaint.
        if (state == ButtonState::Hover)
            setButtonState (ButtonState::Normal);
        return false;
    }

    if (state == ButtonState::Normal)
        setButtonState (ButtonState::Hover);
    return true;
}

END_NAMESPACE_DISTRHO
