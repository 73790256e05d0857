#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrox::irdesign
{
/** How a response is laid out as a mono RIFF WAVE file. */
struct WaveLayout
{
    enum class Samples
    {
        pcm16,
        pcm24,
        float32,
    };

    Samples samples;

    /** A 40-byte WAVE_FORMAT_EXTENSIBLE format chunk (front-centre speaker, PCM sub-format) instead of the plain one. */
    bool extensible = false;

    /** A "fact" chunk with the frame count, before the data. */
    bool fact = false;

    /**
        When not empty, a LIST "INFO" chunk with one text entry of this four-letter
        tag, holding infoText zero-padded so that the file takes exactly the
        requested size.
    */
    std::string infoTag;
    std::string infoText;
};

/**
    The bytes of a mono WAVE file holding the samples (in [-1, 1); the PCM
    layouts round to the nearest step and clip at full scale). Chunks come in
    the order format, fact, LIST, data; an odd-sized data chunk is followed by
    its pad byte. fileBytes is the size the file must have: with an INFO entry
    it sets the entry's length, otherwise it is only checked. Throws
    std::runtime_error when the layout cannot give that size.
*/
std::vector<std::uint8_t> makeWaveFile (const std::vector<double>& samples, int sampleRate, const WaveLayout& layout, std::size_t fileBytes);
} // namespace ferrox::irdesign
