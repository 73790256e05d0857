#pragma once

#include "SmoothedBufferValue.h"

#include <thrum/dsp/BlockView.h>

namespace ferrox
{
/**
    A gain stage whose gain changes ramp instead of stepping. The owner sets
    `gain` before each block and prepares `smoothing` with its processing
    rate and block size.
*/
class SmoothedGain
{
public:
    SmoothedGain() = default;

    /** Multiplies every channel of the block by the smoothed gain, in place. */
    void process (const BlockView& block);

    SmoothedBufferValue<float> smoothing;

    /** The linear gain to ramp to. */
    float gain = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothedGain)
};
} // namespace ferrox
