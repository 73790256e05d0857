/*
 * Groups transitions into the switch's and the knob's visual states: the event methods only set
 * directions and timings, and step() then moves the public colours and the diameter that drawing
 * reads. The transitions point into their own object.
 */
#include <tallow/Widgets/src/ControlAnimations.hpp>

START_NAMESPACE_DISTRHO

namespace
{
// Reports true even for the step that ends the animation, so the final value still gets its
// repaint.
bool runIfPlaying (Animation& animation)
{
    if (! animation.isPlaying())
        return false;
    animation.run();
    return true;
}
} // namespace

// Each transition reads its starting colour while being built, so the colour it points at must be
// declared before it in the class.
SwitchGlowAnimation::SwitchGlowAnimation (const NanoVG::Paint& socketGlowOff, const NanoVG::Paint& socketGlowOn,
                                          const Clock& clock)
    : socketColorTransition (0.08f, &socketColor, Color (59, 36, 27), clock),
      glowIcolTransition (0.2f, &glowIcol, Color (210, 123, 30, 1.0f), clock),
      mainRectColorTransition (0.15f, &mainRectColor, Color (234, 151, 39), clock),
      socketGlowPaint (socketGlowOff),
      socketGlowTransition (0.01f, &socketGlowPaint, socketGlowOn, clock)
{
}

void SwitchGlowAnimation::setOn (bool on)
{
    const auto direction = on ? Animation::Forward : Animation::Backward;
    socketColorTransition.play (direction);
    glowIcolTransition.play (direction);
    mainRectColorTransition.play (direction);

    // At a scale of 1/15 the 0.01 s transition takes 0.15 s to fade out.
    socketGlowTransition.setTimeScale (on ? 1.0f : 1.0f / 15.0f);
    socketGlowTransition.play (direction);
}

bool SwitchGlowAnimation::step()
{
    bool anyPlaying = false;
    // Uses |= rather than ||, which would skip the remaining transitions once one was playing.
    anyPlaying |= runIfPlaying (socketColorTransition);
    anyPlaying |= runIfPlaying (glowIcolTransition);
    anyPlaying |= runIfPlaying (mainRectColorTransition);
    anyPlaying |= runIfPlaying (socketGlowTransition);
    return anyPlaying;
}

KnobFaceAnimation::KnobFaceAnimation (float knobHeight, double scaleFactor, const Clock& clock)
{
    const auto s = static_cast<float> (scaleFactor);
    // A height of 54 at scale 1 gives (27 - 3.5) * 2 - 4 = 43, and 36 when fully pressed. It must
    // be set before growAnimation is built, which takes it as its starting value.
    knobDiameter = (knobHeight / 2.0f - 3.5f * s) * 2.0f - 4.0f * s;
    growAnimation = std::make_unique<FloatTransition> (0.1f, &knobDiameter, knobDiameter - 7.0f * s, clock);
    hoverAnimation = std::make_unique<ColorTransition> (0.2f, &gradientEndColor, Color (59, 62, 63), clock);
}

void KnobFaceAnimation::hover()
{
    hoverAnimation->play (Animation::Forward);
}

void KnobFaceAnimation::leave()
{
    hoverAnimation->play (Animation::Backward);
}

void KnobFaceAnimation::press()
{
    growAnimation->pause();
    growAnimation->setDuration (0.1f);
    growAnimation->seek (growAnimation->getCurrentTime() / 2.0f);
    growAnimation->play (Animation::Forward);
}

void KnobFaceAnimation::release()
{
    growAnimation->pause();
    growAnimation->setDuration (0.4f);
    growAnimation->seek (growAnimation->getCurrentTime() * 2.0f);
    growAnimation->play (Animation::Backward);
}

bool KnobFaceAnimation::step()
{
    bool anyPlaying = false;
    anyPlaying |= runIfPlaying (*growAnimation);
    anyPlaying |= runIfPlaying (*hoverAnimation);
    return anyPlaying;
}

END_NAMESPACE_DISTRHO
