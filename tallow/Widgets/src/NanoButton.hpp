#pragma once

#include <tallow/Widgets/src/ButtonBehaviour.hpp>
#include <tallow/Widgets/src/ControlWidget.hpp>

START_NAMESPACE_DISTRHO

/** A push button; the kinds below draw it. */
class NanoButton : public ControlWidget<ButtonBehaviour>
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void onButtonPressed (NanoButton* button) = 0;
    };

    NanoButton (Widget* parent, const Size<uint>& size);

    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }

private:
    void buttonClicked() override;

    Callback* callback = nullptr;
};

enum class ArrowDirection
{
    Left = 0,
    Right = 1
};

/** A square button with a white triangle, stepping the warp-type lists. */
class ArrowButton : public NanoButton
{
public:
    ArrowButton (Widget* parent, const Size<uint>& size);

    void setArrowDirection (ArrowDirection direction) noexcept { arrowDirection = direction; }
    ArrowDirection getArrowDirection() const noexcept { return arrowDirection; }

protected:
    void draw() override;

private:
    ArrowDirection arrowDirection = ArrowDirection::Left;
};

/** The circular-arrow icon that resets the curve; framed while hovered or held. */
class ResetGraphButton : public NanoButton
{
public:
    ResetGraphButton (Widget* parent, const Size<uint>& size);

protected:
    void draw() override;
};

END_NAMESPACE_DISTRHO
