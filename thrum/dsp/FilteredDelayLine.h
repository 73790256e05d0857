#pragma once

#include "DelayLine.h"
#include "TPTStateVariableFilter.h"

namespace ferrox
{
/**
    A fifth-order Lagrange delay line whose output passes through the low-pass
    of a state-variable filter: the darkening echo path that the chorus,
    flanger, rotary and delay processors share. The two parts are constructed,
    prepared and destroyed together; the user sets the delay and the filter
    fields directly.
*/
struct FilteredDelayLine
{
    explicit FilteredDelayLine (int maximumDelayInSamples) : delay (maximumDelayInSamples) {}

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        filter.prepare (spec);
        delay.prepare (spec);
    }

    void setDelay (float newDelayInSamples) noexcept { delay.setDelay (newDelayInSamples); }

    void pushSample (int channel, float x) noexcept { delay.pushSample (channel, x); }

    /** The delayed sample at the current delay, low-pass filtered. */
    float popSample (int channel) noexcept { return filter.processSample (channel, delay.popSample (channel)).lowpass; }

    TPTStateVariableFilter<float> filter;
    DelayLine<float, DelayLineInterpolationTypes::Lagrange5th> delay;
};
} // namespace ferrox
