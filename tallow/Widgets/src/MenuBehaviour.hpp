#pragma once

#include <tallow/Widgets/src/ControlView.hpp>
#include <tallow/Widgets/src/Margin.hpp>

#include "Widget.hpp"

#include <string>
#include <vector>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Widget;

/** One entry of a pop-up menu: a choice, or a section heading over the choices after it. */
struct MenuItem
{
    int id = 0;
    std::string label;
    std::string comment;
    bool enabled = true;
    bool isSection = false;
};

/**
    The logic of the pop-up menu: its entries, where it opens, which entry is
    highlighted and what a press chooses.

    A disabled section disables every item up to the next section. The checked
    item is never highlighted, but can still be chosen. The menu measures its
    texts through a TextMeasure, which the widget answers with its drawing
    context.
*/
class MenuBehaviour
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void onMenuItemSelected (int id) = 0;
    };

    class TextMeasure
    {
    public:
        virtual ~TextMeasure() = default;
        /** The advance of a text at a font size. */
        virtual float textWidth (const char* text, float fontSize) = 0;
        /** The bounds of a text placed at (x, y) with left and top alignment. */
        virtual Rectangle<float> textBounds (float x, float y, const char* text, float fontSize) = 0;
    };

    MenuBehaviour (ControlView& view, TextMeasure& measure, double scaleFactor);
    virtual ~MenuBehaviour() = default;

    void addSection (const char* name);
    void addItem (int id, const char* label, const char* comment);
    void setItemEnabled (int index, bool enabled);
    void setAllItemsEnabled (bool enabled);
    void setCheckedIndex (int index) noexcept { checkedIndex = index; }
    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }

    /**
        Opens the menu at base + offset (window coordinates), towards the left
        and upwards where it would leave the bounds rectangle on the right or
        at the bottom.
    */
    void show (const Point<int>& base, const Point<double>& offset, const Rectangle<int>& bounds);

    /** Passes a press given in the parent's coordinates to the open menu; false when it is hidden. */
    bool handleMouse (const Widget::MouseEvent& event, const Point<int>& parentAbsolutePosition);
    /** Passes a motion given in the parent's coordinates to the open menu; false when it is hidden. */
    bool handleMotion (const Widget::MotionEvent& event, const Point<int>& parentAbsolutePosition);
    /** Closes the open menu, without a choice, when a window point lies outside its bounds. */
    bool hideOnMouseOutOfBounds (const Point<double>& windowPosition);

    /** A press in the menu's own coordinates. */
    bool mouseEvent (const Widget::MouseEvent& event);
    /** A motion in the menu's own coordinates. */
    bool motionEvent (const Widget::MotionEvent& event);

    const std::vector<MenuItem>& getItems() const noexcept { return items; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    int getCheckedIndex() const noexcept { return checkedIndex; }
    const Rectangle<int>& getBounds() const noexcept { return bounds; }
    float getMaxItemWidth() const noexcept { return maxItemWidth; }
    /** The rectangle of an entry that presses and hovering are tested against. */
    Rectangle<float> getItemRect (int index);

protected:
    /** The space and sizes the drawing uses too. */
    Margin margin;
    float itemFontSize;
    float sectionFontSize;

private:
    /** Hands an event given in the parent's coordinates to the open menu, in its own coordinates. */
    template <class Event, class Handler>
    bool passToOpenMenu (const Event& event, const Point<int>& parentAbsolutePosition, Handler handler);
    void close();

    ControlView& view;
    TextMeasure& measure;
    std::vector<MenuItem> items;
    Rectangle<int> bounds;
    float maxItemWidth = 0.0f;
    int hoveredIndex = -1;
    int checkedIndex = -1;
    Callback* callback = nullptr;
};

END_NAMESPACE_DISTRHO
