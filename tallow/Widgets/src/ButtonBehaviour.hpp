#pragma once

#include <tallow/Widgets/src/ControlView.hpp>

#include "Widget.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Widget;

enum class ButtonState
{
    Normal = 0,
    Hover = 1,
    Down = 2
};

/**
    The click logic of a push button: a left press inside arms it, and the
    release fires it only if the pointer is still inside; the hover state
    follows the pointer.
*/
class ButtonBehaviour
{
public:
    explicit ButtonBehaviour (ControlView& view) noexcept : view (view) {}
    virtual ~ButtonBehaviour() = default;

    ButtonState getButtonState() const noexcept { return state; }
    void setButtonState (ButtonState newState);

    bool mouseEvent (const Widget::MouseEvent& event);
    bool motionEvent (const Widget::MotionEvent& event);

protected:
    /** A completed click: pressed and released inside. */
    virtual void buttonClicked() = 0;

private:
    ControlView& view;
    ButtonState state = ButtonState::Normal;
    bool mouseDown = false;
};

END_NAMESPACE_DISTRHO
