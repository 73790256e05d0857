#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace ferrox::test
{
/**
    The RMS level in dB of a mono tone played through a processor prepared
    here at the rate, from `from` seconds on (past the prepare's fade-ins and
    the tone's own onset), over `seconds` of tone. The same sound in seconds
    at every rate, so levels at different rates compare.
*/
inline double steadyToneLevel (BaseProcessor& proc, double rate, double frequency, float amplitude, double seconds = 0.3, double from = 0.15)
{
    const auto length = (int) std::lround (seconds * rate);
    proc.prepareProcessing (rate, length);
    juce::AudioBuffer<float> buffer (1, length);
    for (int n = 0; n < length; ++n)
        buffer.setSample (0, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / rate));
    proc.processAudio (buffer);

    const auto start = (int) std::lround (from * rate);
    auto energy = 0.0;
    for (int n = start; n < length; ++n)
        energy += juce::square ((double) buffer.getSample (0, n));
    return 10.0 * std::log10 (energy / (length - start));
}
} // namespace ferrox::test
