/*
 * Keeps an integer within a range and changes it by dragging or scrolling. Both gestures end in
 * setValue(), which clamps first, ignores an unchanged value, and then reports and repaints. A
 * drag measures from lastMousePos, which moves on only when a step is taken.
 */
#include <tallow/Widgets/src/WheelBehaviour.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

namespace
{
constexpr double stepsPerPixel = 0.05;
} // namespace

void WheelBehaviour::setRange (int newMin, int newMax) noexcept
{
    min = newMin;
    max = newMax;
    // Pulls the value into the new range without a report or repaint. The minimum must not exceed
    // the maximum, as std::clamp requires.
    value = std::clamp (value, min, max);
}

void WheelBehaviour::setValue (int newValue, bool sendCallback)
{
    newValue = std::clamp (newValue, min, max);
    if (newValue == value)
        return;

    value = newValue;
    if (sendCallback)
        valueChanged (value);
    view.requestRepaint();
}

bool WheelBehaviour::motionEvent (const Widget::MotionEvent& event)
{
    if (! mouseDown)
        return view.viewContains (event.pos);

    // The cast drops the fraction: 19 pixels give 0.95 and so no step, and the reference stays put
    // so that the next movement adds to them.
    const int steps = static_cast<int> ((lastMousePos.getY() - event.pos.getY()) * stepsPerPixel);
    if (steps == 0)
        return true;

    lastMousePos.setY (event.pos.getY());

    const auto wheelY = static_cast<double> (view.viewAbsolutePosition().getY());
    const auto windowHeight = static_cast<double> (view.windowHeight());
    // The pointer can go no further here, so the reference jumps to the other edge, in the wheel's
    // own coordinates. For a wheel at y = 100 the bottom edge sets it to -98, and further motion
    // still counts as downward.
    if (event.absolutePos.getY() >= windowHeight - 1.0)
        lastMousePos.setY (2.0 - wheelY);
    else if (event.absolutePos.getY() == 0.0)
        lastMousePos.setY (windowHeight - wheelY - 2.0);

    // Only the direction counts: a single jump of 60 pixels also moves the value by one.
    setValue (value + (steps > 0 ? 1 : -1), true);
    return true;
}

bool WheelBehaviour::scrollEvent (const Widget::ScrollEvent& event)
{
    if (! view.viewContains (event.pos))
        return false;

    setValue (static_cast<int> (value + event.delta.getY()), true);
    return true;
}

END_NAMESPACE_DISTRHO
