#pragma once

#include <tallow/Widgets/src/MartenWidget.hpp>
#include <tallow/Widgets/src/MenuBehaviour.hpp>

START_NAMESPACE_DISTRHO

/**
    The curve editor's right-click menu: sections with their items, a check
    mark on the current choice and the hovered item highlighted, in the kit's
    built-in sans-serif font. Hidden until shown; the owner passes it the
    mouse events first.
*/
class MenuWidget : public MartenWidget,
                   private MenuBehaviour::TextMeasure,
                   public MenuBehaviour
{
public:
    using Callback = MenuBehaviour::Callback;

    explicit MenuWidget (Widget* parent);

    using MenuBehaviour::show;
    using NanoSubWidget::show;

protected:
    void onNanoDisplay() override;
    bool onMouse (const MouseEvent& event) override { return mouseEvent (event); }
    bool onMotion (const MotionEvent& event) override { return motionEvent (event); }

private:
    float textWidth (const char* text, float fontSize) override;
    Rectangle<float> textBounds (float x, float y, const char* text, float fontSize) override;
};

END_NAMESPACE_DISTRHO
