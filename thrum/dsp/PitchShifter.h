#pragma once

#include <array>
#include <cstddef>

namespace ferrox
{
/**
    Two-head delay-line pitch shifter: the write head moves one sample per
    sample, two read heads half a ring apart move by the pitch ratio, and a
    crossfade hands over from the head that comes within the crossfade length
    of the write position to the other one. Linear interpolation between
    samples; the ring is stored twice so that reading index i + 1 never wraps.

    One channel. A ratio of 1 is a plain delay through the two heads; 0.5 is
    an octave down, 2 an octave up.
*/
class PitchShifter
{
public:
    static constexpr int bufferLength = 32768;
    static constexpr int crossfadeLength = 2048;
    static constexpr float halfLength = 16384.0f;

    /** Clears the ring and puts both heads and the crossfade back to their start. */
    void reset() noexcept
    {
        buffer.fill (0.0f);
        writePosition = 0;
        readPosition = 0.0f;
        crossfadeGain = 0.0f;
    }

    void setRatio (float newRatio) noexcept { ratio = newRatio; }
    [[nodiscard]] float getRatio() const noexcept { return ratio; }

    inline float processSample (float x) noexcept
    {
        const auto w = writePosition;
        buffer[(size_t) w] = x;
        buffer[(size_t) (w + bufferLength)] = x;

        const auto r1 = readPosition;
        const auto i1 = (int) r1;
        const auto r2 = r1 < halfLength ? r1 + halfLength : r1 - halfLength;
        const auto i2 = (int) r2;
        const auto wf = (float) w;
        const auto fadeLength = (float) crossfadeLength;

        // Head 1 fades out as it comes within the crossfade length behind the
        // write head; head 2 fades in the same way, so the gain follows the
        // head that is about to be overtaken.
        if (w - i1 <= crossfadeLength && wf - r1 >= 0.0f)
            crossfadeGain = (wf - r1) / fadeLength;
        else if (i1 == w)
            crossfadeGain = 0.0f;

        if (w - i2 <= crossfadeLength && wf - r2 >= 0.0f)
            crossfadeGain = 1.0f - (wf - r2) / fadeLength;
        else if (i2 == w)
            crossfadeGain = 1.0f;

        writePosition = w + 1 == bufferLength ? 0 : w + 1;

        readPosition = r1 + ratio;
        if ((int) readPosition >= bufferLength)
            readPosition = 0.0f;

        const auto head1 = buffer[(size_t) i1] + (buffer[(size_t) i1 + 1] - buffer[(size_t) i1]) * (r1 - (float) i1);
        const auto head2 = buffer[(size_t) i2] + (buffer[(size_t) i2 + 1] - buffer[(size_t) i2]) * (r2 - (float) i2);
        return crossfadeGain * head1 + (1.0f - crossfadeGain) * head2;
    }

    std::array<float, (size_t) (2 * bufferLength)> buffer {};
    int writePosition = 0;
    float readPosition = 0.0f;
    float crossfadeGain = 0.0f;
    float ratio = 1.0f;
};
} // namespace ferrox
