/*
 * Steps values through time by clock readings: stepTime moves currentTime, a float transition
 * writes the interpolated value through its pointer, and stopIfFinished clears playing at the end.
 * That order lets the last step write the end value before the animation stops. Containers copy
 * play, seek, duration and time-scale changes into their children through the hooks, which carry
 * on downwards when a child is a container too. The floats pointed at must outlive the
 * transitions.
 */
#include <tallow/Widgets/src/Animation.hpp>
#include <tallow/Utils/src/Mathf.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

Animation::Animation() noexcept
    : clock (&Clock::system())
{
}

Animation::Animation (float durationSeconds, const Clock& clockToUse) noexcept
    : duration (durationSeconds),
      lastTime (clockToUse.nowNanoseconds()),
      clock (&clockToUse)
{
}

void Animation::play (PlayDirection direction) noexcept
{
    playDirection = direction;
    playing = true;
    // Measuring restarts here, so time spent paused does not arrive as one large jump on the next
    // step.
    lastTime = now();
    onPlay();
}

void Animation::pause() noexcept
{
    playing = false;
}

void Animation::seek (float timeSeconds) noexcept
{
    currentTime = std::clamp (timeSeconds, 0.0f, duration);
    lastTime = now();
    onSeek();
}

void Animation::rewind() noexcept
{
    currentTime = 0.0f;
    lastTime = now();
    onSeek();
}

void Animation::setDuration (float seconds) noexcept
{
    // currentTime stays as it is, so after a shorter duration it can lie past the end until a seek
    // or a forward step clamps it.
    duration = seconds;
    onDurationChanged();
}

void Animation::setTimeScale (float factor) noexcept
{
    timeScale = factor;
    onTimeScaleChanged();
}

void Animation::stepTime() noexcept
{
    const int64_t time = now();
    // Subtracts as integers before narrowing, since a raw nanosecond count would lose its fine
    // steps in a float. 16,000,000 ns at time scale 0.5 gives 0.008 s.
    const auto elapsed = static_cast<float> (static_cast<double> (time - lastTime) * 1.0e-9) * timeScale;

    if (playDirection == Backward)
        currentTime = std::max (currentTime - elapsed, 0.0f);
    else
        currentTime = std::min (currentTime + elapsed, duration);

    lastTime = time;
}

void Animation::stopIfFinished() noexcept
{
    // Each end counts just for the direction heading to it: a backward play standing at duration
    // goes on, even when no time has elapsed yet.
    if ((playDirection == Forward && currentTime >= duration) || (playDirection == Backward && currentTime <= 0.0f))
        playing = false;
}

// The start value is read through targetValue here, so that float must hold it before the
// transition is built.
FloatTransition::FloatTransition (float durationSeconds, float* targetValue, float destination,
                                  const Clock& clockToUse) noexcept
    : Animation (durationSeconds, clockToUse),
      from (*targetValue),
      target (targetValue),
      to (destination)
{
}

void FloatTransition::run()
{
    stepTime();
    *target = Mathf::lerp (from, to, currentTime / duration);
    stopIfFinished();
}

AnimationContainer::AnimationContainer (float durationSeconds, const Clock& clockToUse) noexcept
    : Animation (durationSeconds, clockToUse)
{
}

void AnimationContainer::run()
{
    stepTime();
    for (auto& animation : animations)
        animation->run();
    stopIfFinished();
}

void AnimationContainer::onPlay()
{
    for (auto& animation : animations)
    {
        animation->playing = true;
        animation->playDirection = playDirection;
        // Taken from the container's clock but later compared with the child's, so both must use
        // the same one.
        animation->lastTime = now();
        animation->onPlay();
    }
}

void AnimationContainer::onSeek()
{
    for (auto& animation : animations)
    {
        animation->currentTime = std::clamp (currentTime, 0.0f, animation->duration);
        animation->lastTime = now();
        animation->onSeek();
    }
}

void AnimationContainer::onDurationChanged()
{
    for (auto& animation : animations)
    {
        animation->duration = duration;
        animation->onDurationChanged();
    }
}

void AnimationContainer::onTimeScaleChanged()
{
    for (auto& animation : animations)
    {
        animation->timeScale = timeScale;
        animation->onTimeScaleChanged();
    }
}

ColorTransition::ColorTransition (float durationSeconds, Color* target, const Color& destination,
                                  const Clock& clockToUse)
    : AnimationContainer (durationSeconds, clockToUse)
{
    animations = {
        std::make_shared<FloatTransition> (durationSeconds, &target->red, destination.red, clockToUse),
        std::make_shared<FloatTransition> (durationSeconds, &target->green, destination.green, clockToUse),
        std::make_shared<FloatTransition> (durationSeconds, &target->blue, destination.blue, clockToUse),
        std::make_shared<FloatTransition> (durationSeconds, &target->alpha, destination.alpha, clockToUse),
    };
}

GradientTransition::GradientTransition (float durationSeconds, NanoVG::Paint* target,
                                        const NanoVG::Paint& destination, const Clock& clockToUse)
    : AnimationContainer (durationSeconds, clockToUse)
{
    // Two levels deep: one play() here reaches eight floats, four channels in each of two colours.
    animations = {
        std::make_shared<ColorTransition> (durationSeconds, &target->innerColor, destination.innerColor, clockToUse),
        std::make_shared<ColorTransition> (durationSeconds, &target->outerColor, destination.outerColor, clockToUse),
    };
}

END_NAMESPACE_DISTRHO
