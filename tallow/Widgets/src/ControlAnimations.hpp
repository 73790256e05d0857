#pragma once

#include <tallow/Widgets/src/Animation.hpp>

#include <memory>

START_NAMESPACE_DISTRHO

/**
    The DC-removal switch's glow: switching on brightens the socket, the
    frame and the inner glow; switching off fades them back, the inner glow
    fifteen times slower than it came. A reversal mid-way runs back from where
    each transition stands.
*/
class SwitchGlowAnimation
{
public:
    /** socketGlowOff and socketGlowOn: the inner glow gradient as it looks off and on. */
    SwitchGlowAnimation (const NanoVG::Paint& socketGlowOff, const NanoVG::Paint& socketGlowOn,
                         const Clock& clock = Clock::system());

    void setOn (bool on);
    /** Steps every playing transition; true when one was playing (a repaint is due). */
    bool step();

    Color socketColor { 27, 27, 27 };

private:
    ColorTransition socketColorTransition;

public:
    Color glowIcol { 210, 123, 30, 0.0f };

private:
    ColorTransition glowIcolTransition;

public:
    Color mainRectColor { 73, 73, 73 };

private:
    ColorTransition mainRectColorTransition;

public:
    NanoVG::Paint socketGlowPaint;

private:
    GradientTransition socketGlowTransition;

    DISTRHO_DECLARE_NON_COPYABLE (SwitchGlowAnimation)
};

/**
    A knob face that shrinks while pressed (quickly, and grows back four
    times more slowly) and lightens its shading while the pointer is over it.
*/
class KnobFaceAnimation
{
public:
    KnobFaceAnimation (float knobHeight, double scaleFactor, const Clock& clock = Clock::system());

    void hover();
    void leave();
    void press();
    void release();
    /** Steps every playing animation; true when one was playing (a repaint is due). */
    bool step();

private:
    std::unique_ptr<FloatTransition> growAnimation;
    std::unique_ptr<ColorTransition> hoverAnimation;

public:
    float knobDiameter;
    Color gradientStartColor { 86, 92, 95 };
    Color gradientEndColor { 39, 42, 43 };

    DISTRHO_DECLARE_NON_COPYABLE (KnobFaceAnimation)
};

END_NAMESPACE_DISTRHO
