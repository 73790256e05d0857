#pragma once

#include <tallow/Widgets/src/ControlView.hpp>

#include "Widget.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Widget;

/**
    The toggle logic of a switch: any button pressed inside flips it and
    reports the flip. Setting it from outside (to mirror a parameter) never
    reports.
*/
class SwitchBehaviour
{
public:
    explicit SwitchBehaviour (ControlView& view) noexcept : view (view) {}
    virtual ~SwitchBehaviour() = default;

    bool isDown() const noexcept { return down; }
    /** Mirrors a value: shows it, without reporting a toggle. */
    void setDown (bool newDown);

    bool mouseEvent (const Widget::MouseEvent& event);
    bool motionEvent (const Widget::MotionEvent& event) const noexcept;

protected:
    /** Called whenever the switch's position changes, however it changed. */
    virtual void onStateChanged() {}
    /** The user flipped the switch. */
    virtual void switchToggled() = 0;

private:
    ControlView& view;
    bool down = false;
};

END_NAMESPACE_DISTRHO
