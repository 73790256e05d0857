#include "SanitizeBuffer.h"

#include <cmath>

namespace
{
/** Peaks at or above this are taken for a blown-up signal rather than music. */
constexpr float maximumHealthyMagnitude = 100.0f;

bool isChannelHealthy (const float* samples, int numSamples) noexcept
{
    // One pass without early exit, so the loop vectorises: NaNs never raise
    // the peak (they compare false), so they are counted on their own.
    auto peak = 0.0f;
    auto numNonFinite = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        peak = magnitude > peak ? magnitude : peak;
        numNonFinite += std::isfinite (samples[i]) ? 0 : 1;
    }
    return numNonFinite == 0 && peak < maximumHealthyMagnitude;
}
} // namespace

bool sanitizeBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
    auto healthy = true;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        healthy = isChannelHealthy (buffer.getReadPointer (ch), buffer.getNumSamples()) && healthy;

    if (healthy)
        return true;

    if (! buffer.hasBeenCleared())
        buffer.clear();
    return false;
}
