/*
 * Builds a complete mono WAVE file in memory from samples held as doubles. The chunk sizes are
 * worked out first, because the requested file size decides how far the INFO text is padded. A
 * small byte buffer then collects tags, little-endian numbers and samples in file order. Its final
 * length is compared with the request, so a layout that misses it throws instead of returning a
 * file of another size.
 */
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ferrox::irdesign
{
namespace
{
    class Bytes
    {
    public:
        void tag (const std::string& fourLetters)
        {
            if (fourLetters.size() != 4)
                throw std::runtime_error ("chunk tags have four letters: " + fourLetters);
            out.insert (out.end(), fourLetters.begin(), fourLetters.end());
        }

        void u16 (std::uint32_t v) { le (v, 2); }
        void u32 (std::uint32_t v) { le (v, 4); }
        void i16 (std::int32_t v) { le ((std::uint32_t) v, 2); }
        // The cast wraps negative values to two's complement and le drops the top byte, so -2 is
        // stored as fe ff ff.
        void i24 (std::int32_t v) { le ((std::uint32_t) v, 3); }
        // Needs s.size() <= length, or the unsigned subtraction wraps; makeWaveFile checks the
        // room before calling it.
        void text (const std::string& s, std::size_t length)
        {
            out.insert (out.end(), s.begin(), s.end());
            out.insert (out.end(), length - s.size(), 0);
        }

        std::vector<std::uint8_t> out;

    private:
        void le (std::uint32_t v, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                out.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xff));
        }
    };

    int bytesPerSample (WaveLayout::Samples s) { return s == WaveLayout::Samples::pcm16 ? 2 : s == WaveLayout::Samples::pcm24 ? 3 : 4; }

    // Halves round up. At 16 bits 0.5 becomes 16384, and 1.0 gives 32768, one step past the top,
    // so it is clamped to 32767; -1.0 fits as -32768.
    std::int32_t quantise (double v, int bits)
    {
        const auto fullScale = (double) (1 << (bits - 1));
        const auto step = std::floor (v * fullScale + 0.5);
        return (std::int32_t) std::clamp (step, -fullScale, fullScale - 1.0);
    }

    constexpr std::size_t chunkHeader = 8;
    constexpr std::size_t infoOverhead = chunkHeader + 4 + chunkHeader; // LIST header, "INFO", entry header
} // namespace

std::vector<std::uint8_t> makeWaveFile (const std::vector<double>& samples, int sampleRate, const WaveLayout& layout, std::size_t fileBytes)
{
    const auto width = (std::uint32_t) bytesPerSample (layout.samples);
    const auto dataBytes = width * (std::uint32_t) samples.size();
    // Set only for 24-bit data with an odd frame count: 3 samples take 9 bytes and need one pad
    // byte.
    const auto dataPad = dataBytes & 1u;
    const std::size_t formatBytes = layout.extensible ? 40 : 16;

    const auto withoutInfo = 12 + chunkHeader + formatBytes + (layout.fact ? chunkHeader + 4 : 0) + chunkHeader + dataBytes + dataPad;
    std::size_t infoBytes = 0;
    if (! layout.infoTag.empty())
    {
        // The extra 1 keeps at least one terminating zero after the text, and the test stops the
        // subtraction below from wrapping.
        if (fileBytes < withoutInfo + infoOverhead + layout.infoText.size() + 1)
            throw std::runtime_error ("no room for the INFO text in " + std::to_string (fileBytes) + " bytes");
        infoBytes = fileBytes - withoutInfo - infoOverhead;
        // All other parts add up to an even number, so this happens exactly when fileBytes is odd.
        if (infoBytes % 2 != 0)
            throw std::runtime_error ("the INFO text would have an odd length");
    }

    Bytes b;
    b.tag ("RIFF");
    // RIFF sizes leave out the chunk's own tag and size field, hence the 8.
    b.u32 ((std::uint32_t) (fileBytes - 8));
    b.tag ("WAVE");

    b.tag ("fmt ");
    b.u32 ((std::uint32_t) formatBytes);
    b.u16 (layout.extensible ? 0xfffeu : layout.samples == WaveLayout::Samples::float32 ? 3u : 1u);
    b.u16 (1);
    b.u32 ((std::uint32_t) sampleRate);
    b.u32 ((std::uint32_t) sampleRate * width);
    b.u16 (width);
    b.u16 (8 * width);
    if (layout.extensible)
    {
        b.u16 (22);        // size of the extension
        b.u16 (8 * width); // valid bits
        b.u32 (0x4);       // SPEAKER_FRONT_CENTER
        // KSDATAFORMAT_SUBTYPE_PCM, or _IEEE_FLOAT: 0000000x-0000-0010-8000-00aa00389b71
        b.u32 (layout.samples == WaveLayout::Samples::float32 ? 3u : 1u);
        b.u16 (0x0000);
        b.u16 (0x0010);
        for (const auto byte : { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 })
            b.out.push_back ((std::uint8_t) byte);
    }

    if (layout.fact)
    {
        b.tag ("fact");
        b.u32 (4);
        b.u32 ((std::uint32_t) samples.size());
    }

    if (infoBytes > 0)
    {
        b.tag ("LIST");
        // Covers "INFO", the entry's header and its padded text, but not the LIST header itself.
        b.u32 ((std::uint32_t) (4 + chunkHeader + infoBytes));
        b.tag ("INFO");
        b.tag (layout.infoTag);
        b.u32 ((std::uint32_t) infoBytes);
        b.text (layout.infoText, infoBytes);
    }

    b.tag ("data");
    b.u32 (dataBytes);
    for (const auto v : samples)
    {
        switch (layout.samples)
        {
            case WaveLayout::Samples::pcm16: b.i16 (quantise (v, 16)); break;
            case WaveLayout::Samples::pcm24: b.i24 (quantise (v, 24)); break;
            case WaveLayout::Samples::float32:
            {
                // Floats are not clipped; copying the bit pattern into an integer lets le fix the
                // byte order whatever the host uses.
                const auto f = (float) v;
                std::uint32_t bits = 0;
                std::memcpy (&bits, &f, sizeof (bits));
                b.u32 (bits);
                break;
            }
        }
    }
    // The pad byte counts towards the RIFF size but not the data chunk's size.
    if (dataPad != 0)
        b.out.push_back (0);

    if (b.out.size() != fileBytes)
        throw std::runtime_error ("the file has " + std::to_string (b.out.size()) + " bytes, not " + std::to_string (fileBytes));
    return b.out;
}
} // namespace ferrox::irdesign
