#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace ferrox
{
/**
    The quadrature sine oscillator of the modulation processors: a coupled
    pair (x, y) turned by a fixed increment every sample, with no table and no
    phase to wrap.

    With the increment e = 2 sin(pi f / fs) every step is x += e y, then
    y -= e x with the new x. That is an exact rotation of period fs / f
    samples in a slightly sheared frame, so y is a sine of exactly the set
    frequency whose amplitude is 1 / cos(pi f / fs) (1 for slow LFOs), and -x
    is the matching cosine. After prepare() the pair is (-1, 0): the sine
    starts at 0 and rises.

    Real-time safe: nothing is allocated, every call is a few multiplies.
*/
class SineOscillator
{
public:
    struct Quadrature
    {
        float sine;
        float cosine;
    };

    /** Stores the rate, puts the pair back to the start and recomputes the increment. */
    void prepare (double sampleRateHz) noexcept
    {
        sampleRate = (float) sampleRateHz;
        reset();
        updateIncrement();
    }

    /** Back to the start of a cycle: (x, y) = (-1, 0). */
    void reset() noexcept
    {
        x = -1.0f;
        y = 0.0f;
    }

    /** Puts the pair at (x, y): (sin phi, cos phi) starts the sine output at cos phi, a phase of phi + pi / 2. */
    void setState (float newX, float newY) noexcept
    {
        x = newX;
        y = newY;
    }

    /** Sets the frequency in Hz; the phase runs on from where it is. */
    void setFrequency (float frequencyHz) noexcept
    {
        frequency = frequencyHz;
        updateIncrement();
    }

    /** Returns the sine for this sample, then advances one step. */
    inline float processSample() noexcept
    {
        const auto sine = y;
        step();
        return sine;
    }

    /** Returns the sine and the cosine for this sample, then advances one step. */
    inline Quadrature processQuadrature() noexcept
    {
        const Quadrature out { y, -x };
        step();
        return out;
    }

    [[nodiscard]] float getFrequency() const noexcept { return frequency; }
    [[nodiscard]] float getIncrement() const noexcept { return increment; }

private:
    inline void step() noexcept
    {
        x += increment * y;
        y -= increment * x;
    }

    void updateIncrement() noexcept
    {
        increment = 2.0f * std::sin (juce::MathConstants<float>::pi * frequency / sampleRate);
    }

    float x = -1.0f;
    float y = 0.0f;
    float increment = 0.0f;
    float frequency = 1.0f;
    float sampleRate = 48000.0f;
};
} // namespace ferrox
