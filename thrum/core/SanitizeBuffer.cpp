#include "SanitizeBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
/** Peaks at or above this are taken for a blown-up signal rather than music. */
constexpr float maximumHealthyMagnitude = 100.0f;

bool isChannelHealthy (const float* samples, int numSamples) noexcept
{
    // The magnitude's bits order like the magnitudes, and infinities and
    // NaNs have the largest patterns of all: one integer maximum (which runs
    // on vectors, where a float maximum with NaNs in it would not) finds a
    // peak at or above the limit and any value that is not finite alike.
    constexpr std::uint32_t magnitudeMask = 0x7fffffffu;
    std::uint32_t limitBits;
    std::memcpy (&limitBits, &maximumHealthyMagnitude, sizeof (limitBits));

    std::int32_t peakBits = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        const auto magnitudeBits = (std::int32_t) (bits & magnitudeMask);
        peakBits = magnitudeBits > peakBits ? magnitudeBits : peakBits;
    }
    return (std::uint32_t) peakBits < limitBits;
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
