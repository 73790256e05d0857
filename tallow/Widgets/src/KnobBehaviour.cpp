/*
 * Drags, wheel steps and setValue all end in changeValue, which drops tiny changes, stores the
 * rest, reports them if asked and requests a repaint. setRange instead clamps the stored value
 * directly, with neither a report nor a repaint.
 */
#include <tallow/Widgets/src/KnobBehaviour.hpp>

#include <algorithm>
#include <cmath>

START_NAMESPACE_DISTRHO

namespace
{
constexpr float unchanged = 1.1920929e-7f;
constexpr double dragPixelsForFullRange = 300.0;
constexpr float scrollStep = 0.025f;
} // namespace

void KnobBehaviour::setRange (float newMin, float newMax) noexcept
{
    if (newMin >= newMax)
        d_safe_assert ("min < max", "Widgets/src/NanoKnob", 28);

    min = newMin;
    max = newMax;
    value = std::clamp (value, min, max);
}

void KnobBehaviour::setValue (float newValue, bool sendCallback)
{
    changeValue (std::clamp (newValue, min, max), sendCallback);
}

bool KnobBehaviour::changeValue (float newValue, bool sendCallback)
{
    if (std::fabs (newValue - value) < unchanged)
        return false;

    // Stored before the report, so getValue already returns the new value inside valueChanged.
    value = newValue;
    if (sendCallback)
        valueChanged (value);
    view.requestRepaint();
    return true;
}

bool KnobBehaviour::motionEvent (const Widget::MotionEvent& event)
{
    if (mouseDown)
    {
        // y grows downwards, so an upward move gives a positive fraction: 60 pixels up is 0.2,
        // which adds 2 on a range of 0 to 10.
        const double fraction = (lastMousePos.getY() - event.pos.getY()) / dragPixelsForFullRange;
        const auto newValue = std::clamp (static_cast<float> (value + (max - min) * fraction), min, max);
        lastMousePos.setY (event.pos.getY());
        changeValue (newValue, true);
        return true;
    }

    // A drag returns before this point, so the hover state stays as it was until the first motion
    // after the drag.
    const bool inside = view.viewContains (event.pos);
    if (inside && ! isHovered)
    {
        isHovered = true;
        onMouseHover();
    }
    else if (! inside && isHovered)
    {
        isHovered = false;
        onMouseLeave();
    }
    return false;
}

bool KnobBehaviour::scrollEvent (const Widget::ScrollEvent& event)
{
    if (! view.viewContains (event.pos))
        return false;

    const auto delta = static_cast<float> (event.delta.getY());
    changeValue (std::clamp (value + (max - min) * scrollStep * delta, min, max), true);
    return true;
}

END_NAMESPACE_DISTRHO
