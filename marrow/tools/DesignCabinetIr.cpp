// Designs Marrow's built-in cabinet impulse response and writes it as a
// 32-bit float mono WAV file at 44100 Hz:
//
//   marrow_design_cabinet_ir <output.wav>
//
// The response is a unit impulse plus a few early reflections (the inside of a
// closed-back cabinet, placed by a fixed seed) run through a cascade of
// second-order sections that shape a guitar speaker: a resonant low cut, the
// cabinet's thump, a boxy mid dip, the cone's presence peak and break-up
// notch, and a steep top roll-off. The tail is faded to zero over its last
// fifth. The same seed always gives the same file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int numSamples = 6629;          // about 150 ms
constexpr std::uint32_t seed = 20240611u; // placement and strength of the reflections
constexpr std::size_t fileSize = 26628;   // padded with an INFO chunk to this size
constexpr double pi = 3.14159265358979323846;

struct Biquad
{
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// Second-order sections after the audio-EQ cookbook formulas.
Biquad highPass (double freqHz, double q)
{
    const auto w = 2.0 * pi * freqHz / sampleRate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    return normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad lowPass (double freqHz, double q)
{
    const auto w = 2.0 * pi * freqHz / sampleRate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    return normalised ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad peak (double freqHz, double q, double gainDb)
{
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w = 2.0 * pi * freqHz / sampleRate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    return normalised (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

/** Uniform in [0, 1) from the generator's raw output, the same on every standard library. */
double uniform (std::mt19937& random) { return (double) random() / 4294967296.0; }

std::vector<float> designResponse()
{
    std::vector<double> excitation ((size_t) numSamples, 0.0);
    excitation[0] = 1.0;

    // Early reflections inside the cabinet: 0.3 to 4 ms, alternating sign,
    // weaker the later they arrive.
    std::mt19937 random (seed);
    for (int r = 0; r < 12; ++r)
    {
        const auto delayMs = 0.3 + 3.7 * uniform (random);
        const auto index = (size_t) std::lround (delayMs * 0.001 * sampleRate);
        const auto strength = 0.25 * std::exp (-delayMs / 1.5) * (0.5 + uniform (random));
        excitation[index] += (r % 2 == 0 ? -strength : strength);
    }

    std::vector<Biquad> speaker {
        highPass (75.0, 0.9),       // sealed-box low cut
        peak (110.0, 1.4, 4.0),     // cabinet thump
        peak (420.0, 1.0, -3.5),    // boxy mids pulled back
        peak (2300.0, 1.8, 5.0),    // cone presence
        peak (3600.0, 4.0, -5.0),   // cone break-up notch
        lowPass (5200.0, 0.8),      // the speaker's top roll-off, two sections
        lowPass (6500.0, 0.6),
    };

    std::vector<float> response ((size_t) numSamples);
    const auto fadeStart = numSamples * 4 / 5;
    for (int n = 0; n < numSamples; ++n)
    {
        auto y = excitation[(size_t) n];
        for (auto& section : speaker)
            y = section.process (y);

        if (n >= fadeStart)
            y *= 0.5 * (1.0 + std::cos (pi * (double) (n - fadeStart) / (double) (numSamples - fadeStart)));
        response[(size_t) n] = (float) y;
    }

    // Peak at half scale; the convolution normalises again when it loads it.
    float peakValue = 0.0f;
    for (auto v : response)
        peakValue = std::max (peakValue, std::abs (v));
    for (auto& v : response)
        v *= 0.5f / peakValue;
    return response;
}

void put32 (std::vector<char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((char) ((v >> (8 * i)) & 0xff));
}

void put16 (std::vector<char>& out, std::uint16_t v)
{
    out.push_back ((char) (v & 0xff));
    out.push_back ((char) (v >> 8));
}

void putTag (std::vector<char>& out, const char* tag) { out.insert (out.end(), tag, tag + 4); }

std::vector<char> makeWave (const std::vector<float>& samples)
{
    const auto dataBytes = (std::uint32_t) (samples.size() * sizeof (float));
    const std::size_t withoutInfo = 12 + 24 + 12 + 8 + dataBytes;
    const auto infoPayload = (std::uint32_t) (fileSize - withoutInfo - 8); // "INFO" + one text entry
    const auto textBytes = infoPayload - 12;

    std::vector<char> out;
    putTag (out, "RIFF");
    put32 (out, (std::uint32_t) (fileSize - 8));
    putTag (out, "WAVE");

    putTag (out, "fmt ");
    put32 (out, 16);
    put16 (out, 3); // IEEE float
    put16 (out, 1);
    put32 (out, (std::uint32_t) sampleRate);
    put32 (out, (std::uint32_t) sampleRate * 4);
    put16 (out, 4);
    put16 (out, 32);

    putTag (out, "fact");
    put32 (out, 4);
    put32 (out, (std::uint32_t) samples.size());

    putTag (out, "LIST");
    put32 (out, infoPayload);
    putTag (out, "INFO");
    putTag (out, "ISFT");
    put32 (out, textBytes);
    std::string text = "Marrow cabinet response designer";
    text.resize (textBytes, '\0');
    out.insert (out.end(), text.begin(), text.end());

    putTag (out, "data");
    put32 (out, dataBytes);
    for (auto v : samples)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        put32 (out, bits);
    }
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: marrow_design_cabinet_ir <output.wav>\n";
        return 2;
    }

    const auto wave = makeWave (designResponse());
    std::ofstream file (argv[1], std::ios::binary);
    file.write (wave.data(), (std::streamsize) wave.size());
    if (! file)
    {
        std::cerr << "could not write " << argv[1] << '\n';
        return 1;
    }
    std::cout << "wrote " << wave.size() << " bytes to " << argv[1] << '\n';
    return 0;
}
