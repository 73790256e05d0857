#pragma once

#include <tallow/Widgets/src/DragBehaviour.hpp>

#include "Color.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;

/**
    The value logic of a knob: a left drag moves the value (300 pixels up
    sweep the whole range), the mouse wheel moves it in steps of 2.5 % of the
    range, and hovering is tracked for the knob's look.

    Changes smaller than a float's epsilon are not changes: they neither
    repaint nor report.
*/
class KnobBehaviour : public DragBehaviour
{
public:
    explicit KnobBehaviour (ControlView& view) noexcept : DragBehaviour (view) {}

    /** A range with min not below max is reported, and applied all the same. */
    void setRange (float min, float max) noexcept;
    /** Shows a value (clamped to the range); reports it only when asked to. */
    void setValue (float value, bool sendCallback = false);
    float getValue() const noexcept { return value; }
    float getMin() const noexcept { return min; }
    float getMax() const noexcept { return max; }
    void setColor (const Color& newColor) noexcept { color = newColor; }
    Color getColor() const noexcept { return color; }
    bool isMouseOver() const noexcept { return isHovered; }

    bool motionEvent (const Widget::MotionEvent& event);
    bool scrollEvent (const Widget::ScrollEvent& event);

protected:
    virtual void onMouseHover() {}
    virtual void onMouseLeave() {}
    /** The user (or setValue with sendCallback) changed the value. */
    virtual void valueChanged (float newValue) = 0;

private:
    /** Stores a new value unless it equals the current one; returns whether it changed. */
    bool changeValue (float newValue, bool sendCallback);

    float min = 0.0f;
    float max = 1.0f;
    float value = 0.5f;
    bool isHovered = false;
    Color color { 255, 0, 0 };
};

END_NAMESPACE_DISTRHO
