#pragma once

#include <tallow/Widgets/src/Clock.hpp>

#include "Color.hpp"
#include "NanoVG.hpp"

#include <memory>
#include <vector>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using DGL_NAMESPACE::NanoVG;

/**
    A transition over time, stepped by its owner.

    Animations do not run by themselves: the control that owns one calls run()
    from its idle callback while isPlaying() is true, and repaints. Each step
    advances the current time by the clock time elapsed since the previous
    step (scaled by the time scale), forwards or backwards, and stops at either
    end; a later play() in the other direction runs back from wherever the
    animation stands.
*/
class Animation
{
public:
    enum PlayDirection
    {
        Forward = 0,
        Backward = 1
    };

    Animation() noexcept;
    explicit Animation (float durationSeconds, const Clock& clock = Clock::system()) noexcept;
    virtual ~Animation() = default;

    Animation (const Animation&) = default;
    Animation& operator= (const Animation&) = default;

    /** Advances by the elapsed time and applies the new state to the target. */
    virtual void run() = 0;

    void play (PlayDirection direction) noexcept;
    void pause() noexcept;
    /** Jumps to a time, clamped to 0..duration. */
    void seek (float timeSeconds) noexcept;
    void rewind() noexcept;
    void setDuration (float seconds) noexcept;
    void setTimeScale (float factor) noexcept;

    bool isPlaying() const noexcept { return playing; }
    float getCurrentTime() const noexcept { return currentTime; }
    float getDuration() const noexcept { return duration; }
    float getTimeScale() const noexcept { return timeScale; }
    PlayDirection getPlayDirection() const noexcept { return playDirection; }

protected:
    virtual void onPlay() {}
    virtual void onSeek() {}
    virtual void onDurationChanged() {}
    virtual void onTimeScaleChanged() {}

    /** Moves currentTime by the scaled time since the last step, within 0..duration. */
    void stepTime() noexcept;
    /** Stops the animation once it has reached the end it is heading for. */
    void stopIfFinished() noexcept;

    int64_t now() const noexcept { return clock->nowNanoseconds(); }

    float duration = 0.0f;
    float currentTime = 0.0f;
    float timeScale = 1.0f;
    int64_t lastTime = 0;
    PlayDirection playDirection = Forward;
    bool playing = false;
    const Clock* clock;

    friend class AnimationContainer;
};

/** Moves one float linearly from its value at construction to a destination. */
class FloatTransition : public Animation
{
public:
    /** An empty transition, only good for being assigned to. */
    FloatTransition() noexcept = default;
    FloatTransition (float durationSeconds, float* target, float destination,
                     const Clock& clock = Clock::system()) noexcept;

    void run() override;

private:
    float from = 0.0f;
    float* target = nullptr;
    float to = 0.0f;
};

/**
    Animations run together: playing, seeking, re-timing or re-scaling the
    container does the same to every child, and each step steps them all.
*/
class AnimationContainer : public Animation
{
public:
    AnimationContainer() noexcept = default;
    explicit AnimationContainer (float durationSeconds, const Clock& clock = Clock::system()) noexcept;

    void run() override;

protected:
    void onPlay() override;
    void onSeek() override;
    void onDurationChanged() override;
    void onTimeScaleChanged() override;

    std::vector<std::shared_ptr<Animation>> animations;
};

/** The four channels of a colour moving together towards a destination colour. */
class ColorTransition : public AnimationContainer
{
public:
    ColorTransition() noexcept = default;
    ColorTransition (float durationSeconds, Color* target, const Color& destination,
                     const Clock& clock = Clock::system());
};

/**
    The inner and outer colours of a gradient paint moving towards those of
    another paint; the gradient's geometry stays as it is.
*/
class GradientTransition : public AnimationContainer
{
public:
    GradientTransition() noexcept = default;
    GradientTransition (float durationSeconds, NanoVG::Paint* target, const NanoVG::Paint& destination,
                        const Clock& clock = Clock::system());
};

END_NAMESPACE_DISTRHO
