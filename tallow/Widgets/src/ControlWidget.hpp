#pragma once

#include <tallow/Widgets/src/MartenWidget.hpp>

START_NAMESPACE_DISTRHO

/**
    A widget that shows a control behaviour: it answers the behaviour's
    questions about the widget, hands it the kit's mouse and motion events and
    leaves the drawing to its kinds.
*/
template <class Behaviour>
class ControlWidget : public MartenWidget,
                      public Behaviour
{
public:
    ControlWidget (Widget* parent, const Size<uint>& size)
        : MartenWidget (parent, size),
          Behaviour (static_cast<ControlView&> (*this))
    {
    }

protected:
    virtual void draw() = 0;

    void onNanoDisplay() override { draw(); }
    bool onMouse (const MouseEvent& event) override { return this->mouseEvent (event); }
    bool onMotion (const MotionEvent& event) override { return this->motionEvent (event); }
};

END_NAMESPACE_DISTRHO
