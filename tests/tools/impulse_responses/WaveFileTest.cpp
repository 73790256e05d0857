/*
 * Builds WAV files in memory with makeWaveFile and checks them from two sides: JUCE's reader must
 * give back the format and the samples, and the raw bytes must hold the expected chunks, text
 * entry and rounded values. The caller states the total file size, and spare room goes into the
 * padding of the INFO text. The tests therefore work out sizes by hand, and the last one checks
 * that sizes which do not fit are refused.
 */
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "WaveFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ferrox::irdesign::makeWaveFile;
using ferrox::irdesign::WaveLayout;

namespace
{
// The input stream does not copy the bytes, so the vector must outlive the reader. The reader owns
// the stream, and the true argument deletes it if no reader can be made; the result is then null.
std::unique_ptr<juce::AudioFormatReader> read (const std::vector<std::uint8_t>& bytes)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));
}

bool hasChunk (const std::vector<std::uint8_t>& bytes, const char* tag)
{
    // Starts after the 12 bytes of RIFF, size and WAVE. It tries every offset instead of walking
    // from chunk to chunk, so it also works when a chunk length is wrong. Writing i + 4 on the
    // left avoids an unsigned wrap for inputs shorter than four bytes.
    for (size_t i = 12; i + 4 <= bytes.size(); ++i)
        if (std::memcmp (bytes.data() + i, tag, 4) == 0)
            return true;
    return false;
}
} // namespace

TEST (WaveFile, EveryLayoutReadsBackThroughJuceWithItsSamples)
{
    struct Case
    {
        const char* what;
        WaveLayout layout;
        int bits;
        size_t headerBytes; // everything but the samples and the pad byte, without INFO padding
    };
    // A plain header is 12 bytes of RIFF, 24 of fmt and 8 of data header: 44. A fact chunk adds
    // 12, giving 56. The extensible fmt chunk takes 48 instead of 24, so with fact it comes to 80.
    const Case cases[] = {
        { "16-bit PCM", { WaveLayout::Samples::pcm16, false, false, {}, {} }, 16, 44 },
        { "24-bit PCM with a name", { WaveLayout::Samples::pcm24, false, false, "INAM", "Fender" }, 24, 44 },
        { "24-bit extensible with fact", { WaveLayout::Samples::pcm24, true, true, {}, {} }, 24, 80 },
        { "float with fact and software", { WaveLayout::Samples::float32, false, true, "ISFT", "designer" }, 32, 56 },
    };

    // An odd count, so that 24-bit data needs its pad byte.
    const std::vector<double> samples { 0.0, 0.5, -0.5, 0.25, -1.0, 0.999, 0.123456, -0.000244, 0.75 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto width = (size_t) c.bits / 8;
        // 20 bytes are the LIST header (8), the word INFO (4) and the entry's tag and length (8).
        // The other 10 hold the text and its zeros: "Fender" leaves four, "designer" two.
        const size_t infoPadding = c.layout.infoTag.empty() ? 0 : 20 + 10;
        // RIFF chunks have even lengths. Nine 24-bit samples take 27 bytes and get one pad byte,
        // so the named case is 44 + 30 + 27 + 1 = 102 bytes.
        const auto fileBytes = c.headerBytes + infoPadding + width * samples.size() + (width * samples.size()) % 2;
        const auto bytes = makeWaveFile (samples, 44100, c.layout, fileBytes);
        ASSERT_EQ (bytes.size(), fileBytes);
        EXPECT_EQ (hasChunk (bytes, "fact"), c.layout.fact);
        EXPECT_EQ (hasChunk (bytes, "LIST"), ! c.layout.infoTag.empty());

        auto reader = read (bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int) c.bits);
        // The bit depth alone does not tell float from integer data, as both may have 32 bits.
        EXPECT_EQ (reader->usesFloatingPointData, c.layout.samples == WaveLayout::Samples::float32);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) samples.size());

        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        ASSERT_TRUE (reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false));
        // PCM keeps the nearest step: within half a step of 16 or 24 bits.
        const auto step = c.bits == 32 ? 0.0 : 1.0 / (double) (1 << (c.bits - 1));
        // The extra 1.0e-7 covers the rounding of the doubles to float, and is the whole allowance
        // for the float layout, whose step is 0.
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR (buffer.getSample (0, (int) i), samples[i], step / 2.0 + 1.0e-7) << i;

        if (! c.layout.infoTag.empty())
        {
            // The entry: its tag, its length (10), its text, zeros to the end.
            std::vector<std::uint8_t> entry (c.layout.infoTag.begin(), c.layout.infoTag.end());
            // The entry's length as a 32-bit little-endian number.
            entry.insert (entry.end(), { 10, 0, 0, 0 });
            entry.insert (entry.end(), c.layout.infoText.begin(), c.layout.infoText.end());
            // Four bytes of tag, four of length and ten of text.
            entry.resize (18, 0);
            EXPECT_NE (std::search (bytes.begin(), bytes.end(), entry.begin(), entry.end()), bytes.end());
        }
    }
}

TEST (WaveFile, PcmRoundsToTheNearestStepAndClipsAtFullScale)
{
    // In 16-bit steps: 1.4 and 1.6 tell rounding from truncation, on both sides of zero. 1.0 would
    // be 32768, one more than fits, so it clips to 32767, while -1.0 is exactly -32768.
    const std::vector<double> samples { 1.4 / 32768.0, 1.6 / 32768.0, -1.6 / 32768.0, 1.0, 2.0, -1.0, -3.0 };
    const auto bytes = makeWaveFile (samples, 44100, { WaveLayout::Samples::pcm16, false, false, {}, {} }, 44 + 2 * samples.size());
    const std::vector<int> expected { 1, 2, -2, 32767, 32767, -32768, -32768 };
    // Puts the low byte first, then the high one. The cast restores the sign: bytes FE FF give
    // 65534, which becomes -2.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ ((int) (std::int16_t) (bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8), expected[i]) << i;
}

TEST (WaveFile, RefusesSizesItCannotMake)
{
    const std::vector<double> samples (10, 0.1);
    const WaveLayout plain { WaveLayout::Samples::pcm16, false, false, {}, {} };
    const WaveLayout named { WaveLayout::Samples::pcm24, false, false, "INAM", "Marshall" };
    // Ten 16-bit samples and the plain header make 20 + 44 = 64 bytes. Without an INFO entry
    // nothing can absorb the 2 extra bytes of the next line.
    EXPECT_NO_THROW (makeWaveFile (samples, 44100, plain, 64));
    EXPECT_THROW (makeWaveFile (samples, 44100, plain, 66), std::runtime_error);
    // 74 bytes without INFO; the entry needs 20 more and room for the text with its terminator.
    EXPECT_NO_THROW (makeWaveFile (samples, 44100, named, 74 + 20 + 10));
    // "Marshall" fills all 8 bytes and leaves none for its terminating zero.
    EXPECT_THROW (makeWaveFile (samples, 44100, named, 74 + 20 + 8), std::runtime_error);
    EXPECT_THROW (makeWaveFile (samples, 44100, named, 74 + 20 + 11), std::runtime_error) << "odd entry length";
    // The size is not the reason here: 44 + 20 + 20 leaves an even 16 bytes for the text, so only
    // the three-letter tag can be refused.
    EXPECT_THROW (makeWaveFile (samples, 44100, { WaveLayout::Samples::pcm16, false, false, "NAM", "x" }, 100), std::runtime_error)
        << "not four letters";
}
