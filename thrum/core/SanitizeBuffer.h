#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The output guard: protects the host (and the listener) from runaway
    output. A buffer holding a NaN, an infinity or a sample whose magnitude is
    100 or more is silenced completely (every channel, over its full length)
    and marked clear; the result tells whether the buffer was good.
    Real-time safe: reads every sample once and allocates nothing.
*/
bool sanitizeBuffer (juce::AudioBuffer<float>& buffer) noexcept;
