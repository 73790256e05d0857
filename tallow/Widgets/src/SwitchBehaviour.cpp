/*
 * Stores a two-way position that a press flips and reports, while setDown() changes it silently.
 */
#include <tallow/Widgets/src/SwitchBehaviour.hpp>

START_NAMESPACE_DISTRHO

void SwitchBehaviour::setDown (bool newDown)
{
    // Setting the same position again triggers neither the hook nor a repaint.
    if (newDown == down)
        return;

    down = newDown;
    onStateChanged();
    view.requestRepaint();
}

bool SwitchBehaviour::mouseEvent (const Widget::MouseEvent& event)
{
    if (! event.press || ! view.viewContains (event.pos))
        return false;

    down = ! down;
    onStateChanged();
    view.requestRepaint();
    // Comes last, so a listener reading isDown() sees the new position.
    switchToggled();
    return true;
}

bool SwitchBehaviour::motionEvent (const Widget::MotionEvent& event) const noexcept
{
    return view.viewContains (event.pos);
}

END_NAMESPACE_DISTRHO
