#pragma once

#include <tallow/Widgets/src/DragBehaviour.hpp>

START_NAMESPACE_DISTRHO

/**
    The stepping logic of an integer wheel: dragging steps the value by one
    for every 20 pixels (slow drags accumulate until they reach a step), the
    mouse wheel adds its whole lines.

    A drag pushed against the window's top or bottom edge keeps stepping: the
    reference point jumps to the opposite edge.
*/
class WheelBehaviour : public DragBehaviour
{
public:
    explicit WheelBehaviour (ControlView& view) noexcept : DragBehaviour (view) {}

    void setRange (int min, int max) noexcept;
    /** Shows a value (clamped to the range); reports it only when asked to. */
    void setValue (int value, bool sendCallback = false);
    int getValue() const noexcept { return value; }
    int getMin() const noexcept { return min; }
    int getMax() const noexcept { return max; }

    bool motionEvent (const Widget::MotionEvent& event);
    bool scrollEvent (const Widget::ScrollEvent& event);

protected:
    virtual void valueChanged (int newValue) = 0;

private:
    int value = 0;
    int min = 0;
    int max = 0;
};

END_NAMESPACE_DISTRHO
