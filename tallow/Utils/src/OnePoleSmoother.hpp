#pragma once

#include "DistrhoUtils.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

/**
    Glides a value towards its target with a one-pole low-pass, so parameter
    moves reach the audio without zipper noise. The target is what the host
    set and what it reads back; the current value is the glide.
*/
class OnePoleSmoother
{
public:
    OnePoleSmoother() noexcept = default;
    /** Starts at 0 and glides to targetValue once a time is set. */
    explicit OnePoleSmoother (float targetValue) noexcept : target (targetValue) {}

    /** Sets the low-pass corner: the distance to the target shrinks by exp(-2 pi f / rate) a sample. */
    void setTime (float frequencyHz, double sampleRateHz) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        coefficient = static_cast<float> (std::exp (-2.0 * pi * frequencyHz / sampleRateHz));
    }

    /** Advances one sample and returns the new current value. */
    float next() noexcept
    {
        current = (current - target) * coefficient + target;
        return current;
    }

    void setTarget (float newTarget) noexcept { target = newTarget; }
    /** The target, that is the last value set, not the glide. */
    float getValue() const noexcept { return target; }

private:
    float current = 0.0f;
    float target = 0.0f;
    float coefficient = 0.0f;
};

END_NAMESPACE_DISTRHO
