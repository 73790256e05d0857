#pragma once

// Stand-ins for what the editor's control behaviours ask of their widgets and
// of the time, and builders for the kit's mouse events, so that the gestures
// run without a display.
#include <tallow/Widgets/src/Clock.hpp>
#include <tallow/Widgets/src/ControlView.hpp>
#include <tallow/Widgets/src/MenuBehaviour.hpp>

#include <cstdint>
#include <cstring>

namespace tallow::test
{
using TallowDISTRHO::ControlView;
using TallowDISTRHO::Point;
using TallowDISTRHO::Rectangle;
using TallowDISTRHO::Widget;

/** A widget as a plain record: size, place in the window, visibility, repaint requests. */
class FakeView : public ControlView
{
public:
    FakeView (uint width, uint height, int x = 0, int y = 0) : width (width), height (height), position (x, y) {}

    uint viewWidth() const noexcept override { return width; }
    uint viewHeight() const noexcept override { return height; }
    Point<int> viewAbsolutePosition() const noexcept override { return position; }
    void moveViewTo (int x, int y) override { position = Point<int> (x, y); }
    void resizeView (uint newWidth, uint newHeight) override
    {
        width = newWidth;
        height = newHeight;
    }
    bool isViewVisible() const noexcept override { return visible; }
    void setViewVisible (bool newVisible) override { visible = newVisible; }
    uint windowHeight() const noexcept override { return window; }
    void requestRepaint() override { ++repaints; }

    uint width, height;
    Point<int> position;
    bool visible = true;
    uint window = 662;
    int repaints = 0;
};

/** Time that moves only when the test says so. */
class ManualClock : public TallowDISTRHO::Clock
{
public:
    int64_t nowNanoseconds() const noexcept override { return now; }
    void advanceSeconds (double seconds) { now += static_cast<int64_t> (seconds * 1.0e9 + 0.5); }

    int64_t now = 1000000000;
};

/** Text of 0.5 em per character, one em high: enough to lay out and hit-test a menu. */
class FixedWidthText : public TallowDISTRHO::MenuBehaviour::TextMeasure
{
public:
    float textWidth (const char* text, float fontSize) override
    {
        return 0.5f * fontSize * static_cast<float> (std::strlen (text));
    }

    Rectangle<float> textBounds (float x, float y, const char* text, float fontSize) override
    {
        return { x, y, textWidth (text, fontSize), fontSize };
    }
};

inline Widget::MouseEvent mouse (double x, double y, uint button, bool press)
{
    Widget::MouseEvent event;
    event.button = button;
    event.press = press;
    event.pos = Point<double> (x, y);
    event.absolutePos = event.pos;
    return event;
}

inline Widget::MouseEvent press (double x, double y, uint button = 1) { return mouse (x, y, button, true); }
inline Widget::MouseEvent release (double x, double y, uint button = 1) { return mouse (x, y, button, false); }

inline Widget::MotionEvent motion (double x, double y, double absoluteY = -1.0)
{
    Widget::MotionEvent event;
    event.pos = Point<double> (x, y);
    event.absolutePos = Point<double> (x, absoluteY < 0.0 ? y : absoluteY);
    return event;
}

inline Widget::ScrollEvent scroll (double x, double y, double deltaY)
{
    Widget::ScrollEvent event;
    event.pos = Point<double> (x, y);
    event.absolutePos = event.pos;
    event.delta = Point<double> (0.0, deltaY);
    return event;
}
} // namespace tallow::test
