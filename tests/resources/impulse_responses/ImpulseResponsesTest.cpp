// The impulse responses Thrum embeds, read back through JUCE from the bytes in
// the module: each in its stated format, each one sounding different from all
// the others, the cabinets shaped like cabinets and the lo-fi ones like small
// speakers.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <BinaryData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Ir
{
    const char* choice; // as the processors list it
    const char* data;   // the catalogue's own entry, so a wrong name does not compile
    int size;
    int expectedBytes;
    double sampleRate;
    int bitsPerSample;
    int frames;
    bool extensible;
    bool cabinet;
};

const Ir irs[] = {
    { "Fender", BinaryData::Fender_wav, BinaryData::Fender_wavSize, 228944, 96000.0, 24, 76289, false, true },
    { "Marshall", BinaryData::Marshall_wav, BinaryData::Marshall_wavSize, 228944, 96000.0, 24, 76289, false, true },
    { "Bogner", BinaryData::Bogner_wav, BinaryData::Bogner_wavSize, 228944, 96000.0, 24, 76289, false, true },
    { "Bass", BinaryData::Bass_wav, BinaryData::Bass_wavSize, 22986, 48000.0, 24, 7635, true, true },
    { "Casio 1", BinaryData::Casio_1_wav, BinaryData::Casio_1_wavSize, 1244, 44100.0, 16, 600, false, false },
    { "Casio 2", BinaryData::Casio_2_wav, BinaryData::Casio_2_wavSize, 3116, 44100.0, 16, 1536, false, false },
    { "Cassette Speaker", BinaryData::Cassette_Speaker_wav, BinaryData::Cassette_Speaker_wavSize, 2120, 44100.0, 16, 1038, false, false },
    { "Toy Circuits", BinaryData::Toy_Circuits_wav, BinaryData::Toy_Circuits_wavSize, 2092, 44100.0, 16, 1024, false, false },
    { "Toy Mic", BinaryData::Toy_Mic_wav, BinaryData::Toy_Mic_wavSize, 4140, 44100.0, 16, 2048, false, false },
    { "Toy Speaker", BinaryData::Toy_Speaker_wav, BinaryData::Toy_Speaker_wavSize, 2092, 44100.0, 16, 1024, false, false },
    { "Yamaha 1", BinaryData::Yamaha_1_wav, BinaryData::Yamaha_1_wavSize, 1028, 44100.0, 16, 492, false, false },
    { "Yamaha 2", BinaryData::Yamaha_2_wav, BinaryData::Yamaha_2_wavSize, 4626, 44100.0, 16, 2291, false, false },
    { "Yamaha 3", BinaryData::Yamaha_3_wav, BinaryData::Yamaha_3_wavSize, 6044, 44100.0, 16, 3000, false, false },
    { "Yamaha 4", BinaryData::Yamaha_4_wav, BinaryData::Yamaha_4_wavSize, 5044, 44100.0, 16, 2500, false, false },
};

/** The resource name the processors build from a choice: blanks to "_", then "_wav". */
std::string resourceNameOf (const char* choice)
{
    std::string name (choice);
    std::replace (name.begin(), name.end(), ' ', '_');
    return name + "_wav";
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const Ir& ir)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (ir.data, (size_t) ir.size, false), true));
}

std::vector<float> samplesOf (const Ir& ir)
{
    auto reader = readerFor (ir);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false))
        return {};
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** Energy spectrum of a response, zero-padded to well under 1 Hz a bin. */
struct Spectrum
{
    explicit Spectrum (const Ir& ir) : sampleRate (ir.sampleRate)
    {
        const auto samples = samplesOf (ir);
        auto order = 1;
        while ((1 << order) < (int) std::max (samples.size(), (size_t) (2.0 * sampleRate)))
            ++order;
        size = 1 << order;

        std::vector<float> data ((size_t) (2 * size), 0.0f);
        std::copy (samples.begin(), samples.end(), data.begin());
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
        energy.assign (data.begin(), data.begin() + size / 2 + 1);
        for (auto& e : energy)
            e *= e;
    }

    /** Energy from lowHz up to highHz (capped at the Nyquist frequency). */
    double band (double lowHz, double highHz) const
    {
        const auto hzPerBin = sampleRate / size;
        const auto first = (size_t) std::ceil (lowHz / hzPerBin);
        const auto last = std::min ((size_t) std::floor (highHz / hzPerBin), energy.size() - 1);
        double sum = 0.0;
        for (auto k = first; k <= last; ++k)
            sum += energy[k];
        return sum;
    }

    double bandDb (double lowHz, double highHz) const { return 10.0 * std::log10 (band (lowHz, highHz) + 1.0e-30); }

    double sampleRate;
    int size = 0;
    std::vector<double> energy;
};

// Octave bands centred on 62.5 Hz to 16 kHz, the range every response covers
// (the lo-fi ones stop at 22.05 kHz).
constexpr int numOctaves = 9;

/** Levels of the octave bands in dB, relative to their sum: the response's tone colour at equal loudness. */
std::array<double, numOctaves> octaveProfile (const Spectrum& s)
{
    std::array<double, numOctaves> levels {};
    double total = 0.0;
    for (int i = 0; i < numOctaves; ++i)
    {
        const auto centre = 62.5 * std::pow (2.0, i);
        total += s.band (centre / std::sqrt (2.0), centre * std::sqrt (2.0));
    }
    for (int i = 0; i < numOctaves; ++i)
    {
        const auto centre = 62.5 * std::pow (2.0, i);
        levels[(size_t) i] = 10.0 * std::log10 (s.band (centre / std::sqrt (2.0), centre * std::sqrt (2.0)) / total + 1.0e-30);
    }
    return levels;
}

std::string profileText (const std::array<double, numOctaves>& p)
{
    std::string text;
    for (auto v : p)
        text += juce::String (v, 1).toStdString() + " ";
    return text;
}
} // namespace

TEST (ImpulseResponses, EachIsFoundByItsChoiceAndReadsBackInItsStatedFormat)
{
    for (const auto& ir : irs)
    {
        SCOPED_TRACE (ir.choice);
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (resourceNameOf (ir.choice).c_str(), size), ir.data);
        EXPECT_EQ (size, ir.size);
        EXPECT_EQ (ir.size, ir.expectedBytes);

        auto reader = readerFor (ir);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, ir.sampleRate);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int) ir.bitsPerSample);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->lengthInSamples, ir.frames);

        // The format tag: WAVE_FORMAT_EXTENSIBLE (with the PCM sub-format) or plain PCM.
        ASSERT_GT (ir.size, 44);
        ASSERT_EQ (std::memcmp (ir.data + 12, "fmt ", 4), 0);
        const auto tag = (int) (unsigned char) ir.data[20] | (int) (unsigned char) ir.data[21] << 8;
        EXPECT_EQ (tag, ir.extensible ? 0xfffe : 1);
        if (ir.extensible)
        {
            EXPECT_EQ ((int) (unsigned char) ir.data[44], 1) << "PCM sub-format";
        }

        // The whole response reads, and it is not silence or clipped.
        const auto samples = samplesOf (ir);
        ASSERT_EQ ((int) samples.size(), ir.frames);
        float peak = 0.0f;
        for (auto v : samples)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.25f);
        EXPECT_LT (peak, 1.0f);
    }
}

TEST (ImpulseResponses, EveryTwoSoundDifferentInSomeOctave)
{
    // Heard at equal loudness (the convolution normalises every response), a
    // level difference of 3 dB over a whole octave is already a plain change
    // of tone; every pair differs by more than that.
    constexpr double audibleDb = 4.0;
    std::vector<std::array<double, numOctaves>> profiles;
    for (const auto& ir : irs)
        profiles.push_back (octaveProfile (Spectrum (ir)));

    for (size_t a = 0; a < std::size (irs); ++a)
        for (size_t b = a + 1; b < std::size (irs); ++b)
        {
            double largest = 0.0;
            for (int i = 0; i < numOctaves; ++i)
                largest = std::max (largest, std::abs (profiles[a][(size_t) i] - profiles[b][(size_t) i]));
            EXPECT_GE (largest, audibleDb) << irs[a].choice << " [" << profileText (profiles[a]) << "] and " << irs[b].choice
                                           << " [" << profileText (profiles[b]) << "]";
        }
}

TEST (ImpulseResponses, CabinetsCutTheLowestBassAndTheTopAbovePresence)
{
    for (const auto& ir : irs)
    {
        if (! ir.cabinet)
            continue;
        SCOPED_TRACE (ir.choice);
        const Spectrum s (ir);
        const auto presence = s.bandDb (1500.0, 5000.0);
        const auto body = s.bandDb (100.0, 400.0);

        // The speaker stops well short of the top: next to nothing above 8 kHz.
        EXPECT_LT (s.bandDb (8000.0, 48000.0), presence - 20.0);
        EXPECT_LT (s.bandDb (12000.0, 48000.0), presence - 40.0);

        // A high-pass at the bottom: the lowest octave lies far below the body
        // (for the bass cabinet an octave lower down).
        const auto lowest = std::string (ir.choice) == "Bass" ? s.bandDb (10.0, 20.0) : s.bandDb (20.0, 40.0);
        EXPECT_LT (lowest, body - 15.0);
        EXPECT_LT (s.bandDb (0.0, 10.0), body - 30.0);
    }
}

TEST (ImpulseResponses, BassCabinetReachesLowerThanTheGuitarCabinets)
{
    const auto lowsOverMids = [] (const Ir& ir)
    {
        const Spectrum s (ir);
        return s.bandDb (40.0, 80.0) - s.bandDb (250.0, 1000.0);
    };
    const auto bass = lowsOverMids (irs[3]);
    ASSERT_STREQ (irs[3].choice, "Bass");
    for (int i = 0; i < 3; ++i)
        EXPECT_GT (bass, lowsOverMids (irs[i]) + 10.0) << irs[i].choice;
}

TEST (ImpulseResponses, LoFiResponsesAreSmallSpeakersWithoutBass)
{
    // Small cones and toy parts pass hardly anything under 180 Hz and put
    // their energy in the mids; every cabinet has more bass than any of them.
    double leastCabinetBass = 1.0e9, mostLoFiBass = -1.0e9;
    for (const auto& ir : irs)
    {
        SCOPED_TRACE (ir.choice);
        const Spectrum s (ir);
        const auto bass = s.bandDb (20.0, 180.0) - s.bandDb (500.0, 5000.0);
        if (ir.cabinet)
        {
            leastCabinetBass = std::min (leastCabinetBass, bass);
            continue;
        }

        mostLoFiBass = std::max (mostLoFiBass, bass);
        EXPECT_LT (bass, -15.0);
        EXPECT_LT (s.bandDb (0.0, 60.0), s.bandDb (500.0, 5000.0) - 30.0);
        EXPECT_LT (s.bandDb (10000.0, 22050.0), s.bandDb (500.0, 5000.0) - 10.0);
    }
    EXPECT_LT (mostLoFiBass, leastCabinetBass - 6.0);
}
