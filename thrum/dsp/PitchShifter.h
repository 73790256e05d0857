#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ferrox
{
/**
    Two-head delay-line pitch shifter: the write head moves one sample per
    sample, two read heads half a ring apart move by the pitch ratio, and a
    crossfade hands over from the head that comes within the crossfade length
    of the write position to the other one. Linear interpolation between
    samples; the ring is stored twice so that reading index i + 1 never wraps.

    The ring and the crossfade are times: 32768 and 2048 samples at 96 kHz
    (341 ms and 21 ms), as many samples at the rate prepare is given, so the
    heads' delays and the rhythm of their handovers do not depend on the
    rate. The read position is kept in double precision: in single, a ring of
    many samples would round each step by a good part of a sample.

    One channel. A ratio of 1 is a plain delay through the two heads; 0.5 is
    an octave down, 2 an octave up. prepare allocates; nothing else does.
*/
class PitchShifter
{
public:
    static constexpr double referenceRate = 96000.0;
    static constexpr int referenceBufferLength = 32768;
    static constexpr int referenceCrossfadeLength = 2048;

    PitchShifter() { prepare (referenceRate); }

    /** Sizes the ring and the crossfade for the rate and clears them. */
    void prepare (double sampleRate)
    {
        const auto scale = sampleRate / referenceRate;
        // Even, so that the two heads lie a whole number of samples apart.
        bufferLength = 2 * std::max (2, (int) std::lround (0.5 * referenceBufferLength * scale));
        crossfadeLength = std::max (1, (int) std::lround (referenceCrossfadeLength * scale));
        halfLength = 0.5 * bufferLength;
        buffer.assign (2 * (size_t) bufferLength, 0.0f);
        reset();
    }

    /** Clears the ring and puts both heads and the crossfade back to their start. */
    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = 0;
        readPosition = 0.0;
        crossfadeGain = 0.0f;
    }

    void setRatio (float newRatio) noexcept { ratio = newRatio; }
    [[nodiscard]] float getRatio() const noexcept { return ratio; }

    [[nodiscard]] int getBufferLength() const noexcept { return bufferLength; }
    [[nodiscard]] int getCrossfadeLength() const noexcept { return crossfadeLength; }

    inline float processSample (float x) noexcept
    {
        const auto w = writePosition;
        buffer[(size_t) w] = x;
        buffer[(size_t) (w + bufferLength)] = x;

        const auto r1 = readPosition;
        const auto i1 = (int) r1;
        const auto r2 = r1 < halfLength ? r1 + halfLength : r1 - halfLength;
        const auto i2 = (int) r2;
        const auto wf = (double) w;
        const auto fadeLength = (double) crossfadeLength;

        // Head 1 fades out as it comes within the crossfade length behind the
        // write head; head 2 fades in the same way, so the gain follows the
        // head that is about to be overtaken.
        if (w - i1 <= crossfadeLength && wf - r1 >= 0.0)
            crossfadeGain = (float) ((wf - r1) / fadeLength);
        else if (i1 == w)
            crossfadeGain = 0.0f;

        if (w - i2 <= crossfadeLength && wf - r2 >= 0.0)
            crossfadeGain = 1.0f - (float) ((wf - r2) / fadeLength);
        else if (i2 == w)
            crossfadeGain = 1.0f;

        writePosition = w + 1 == bufferLength ? 0 : w + 1;

        readPosition = r1 + ratio;
        if ((int) readPosition >= bufferLength)
            readPosition = 0.0;

        const auto head1 = buffer[(size_t) i1] + (buffer[(size_t) i1 + 1] - buffer[(size_t) i1]) * (float) (r1 - i1);
        const auto head2 = buffer[(size_t) i2] + (buffer[(size_t) i2 + 1] - buffer[(size_t) i2]) * (float) (r2 - i2);
        return crossfadeGain * head1 + (1.0f - crossfadeGain) * head2;
    }

    std::vector<float> buffer;
    int writePosition = 0;
    double readPosition = 0.0;
    float crossfadeGain = 0.0f;
    float ratio = 1.0f;

private:
    int bufferLength = referenceBufferLength;
    int crossfadeLength = referenceCrossfadeLength;
    double halfLength = 0.5 * referenceBufferLength;
};
} // namespace ferrox
