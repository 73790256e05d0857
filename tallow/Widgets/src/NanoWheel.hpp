#pragma once

#include <tallow/Widgets/src/ControlWidget.hpp>
#include <tallow/Widgets/src/WheelBehaviour.hpp>

START_NAMESPACE_DISTRHO

/** An integer stepper dragged vertically or turned with the mouse wheel; the kinds below draw it. */
class NanoWheel : public ControlWidget<WheelBehaviour>
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void onWheelChanged (NanoWheel* wheel, int value) = 0;
    };

    NanoWheel (Widget* parent, const Size<uint>& size);

    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }

protected:
    bool onScroll (const ScrollEvent& event) override { return scrollEvent (event); }

private:
    void valueChanged (int newValue) override;

    Callback* callback = nullptr;
};

/** The oversampling factor's wheel: "2x" to "16x", nothing for no oversampling. */
class OversampleWheel : public NanoWheel
{
public:
    OversampleWheel (Widget* parent, const Size<uint>& size);

    /** The text shown for a value; empty for 0 (no oversampling). */
    static const char* labelFor (int value) noexcept;

protected:
    void draw() override;

private:
    float fontSizePixels;
    FontId labelFont;
};

END_NAMESPACE_DISTRHO
