#include "Designs.h"

#include "MagnitudeCurve.h"
#include "MinimumPhase.h"
#include "PortableMath.h"
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <stdexcept>

namespace ferrox::irdesign
{
namespace
{
    //==============================================================================
    // Thrum's responses: minimum-phase responses of designed magnitude curves.

    struct SpectralDesign
    {
        const char* name; // file name without ".wav"
        std::uint32_t seed;
        int sampleRate;
        int frames;
        WaveLayout layout;
        std::size_t fileBytes;
        std::vector<Section> sections;
        double rippleDb, rippleFromHz, rippleFullHz, rippleNodesPerOctave;
        double fadeStartMs, fadeEndMs; // raised-cosine fade to zero; silence after it
        double peak;                   // largest sample magnitude
    };

    // Cabinets: 24-bit PCM, the guitar ones at 96 kHz with a name entry that
    // pads them to a common size, the bass one at 48 kHz in the extensible
    // format.
    WaveLayout guitarCabinet (const char* name) { return { WaveLayout::Samples::pcm24, false, false, "INAM", name }; }
    const WaveLayout bassCabinet { WaveLayout::Samples::pcm24, true, true, {}, {} };
    const WaveLayout loFi { WaveLayout::Samples::pcm16, false, false, {}, {} };

    std::vector<SpectralDesign> thrumDesigns()
    {
        return {
            // Open-back 2x12 combo: loose low end, scooped mids, bright and
            // wide presence.
            { "Fender", 61012u, 96000, 76289, guitarCabinet ("Fender"), 228944,
              { highPass2 (78.0, 1.1), highPass2 (70.0, 0.6), bell (115.0, 1.4, 4.0), bell (520.0, 0.8, -4.5),
                bell (2900.0, 1.3, 4.5), bell (4400.0, 4.0, -3.5), lowPass2 (5600.0, 0.9), lowPass2 (6200.0, 0.65),
                lowPass2 (7000.0, 0.55), lowPass1 (9000.0) },
              2.5, 600.0, 2500.0, 8.0, 25.0, 60.0, 0.5 },
            // Closed-back 4x12 with warm, mid-forward speakers: big thump,
            // pushed mids, early top roll-off.
            { "Marshall", 41974u, 96000, 76289, guitarCabinet ("Marshall"), 228944,
              { highPass2 (88.0, 1.5), highPass2 (76.0, 0.7), bell (108.0, 1.2, 6.0), bell (950.0, 0.9, 3.0),
                bell (2000.0, 1.5, 3.0), bell (3500.0, 3.0, -5.0), lowPass2 (4600.0, 0.9), lowPass2 (5200.0, 0.7),
                lowPass2 (6000.0, 0.6), lowPass1 (8000.0) },
              3.0, 600.0, 2500.0, 8.0, 25.0, 60.0, 0.5 },
            // Closed-back 4x12 with aggressive speakers: tight lows, a hollow
            // low-mid and a sharp upper-mid spike.
            { "Bogner", 77341u, 96000, 76289, guitarCabinet ("Bogner"), 228944,
              { highPass2 (98.0, 1.0), highPass2 (88.0, 0.7), bell (125.0, 1.4, 6.0), bell (420.0, 1.2, -3.5),
                bell (1400.0, 2.0, -2.5), bell (3000.0, 1.8, 6.5), bell (5000.0, 3.0, 2.0), lowPass2 (5200.0, 1.1),
                lowPass2 (6000.0, 0.7), lowPass2 (6800.0, 0.6), lowPass1 (8500.0) },
              3.0, 600.0, 2500.0, 8.0, 25.0, 60.0, 0.5 },
            // Closed bass cabinet of tens: lows reaching down to 40 Hz, a
            // growl around 1.2 kHz, nothing much above 4 kHz.
            { "Bass", 30517u, 48000, 7635, bassCabinet, 22986,
              { highPass2 (38.0, 1.0), highPass1 (22.0), bell (60.0, 0.9, 7.0), bell (120.0, 1.2, 2.0), bell (450.0, 1.0, -2.5),
                bell (1200.0, 1.5, 2.0), lowPass2 (2600.0, 0.8), lowPass2 (3200.0, 0.7), lowPass2 (4200.0, 0.6) },
              2.0, 400.0, 2000.0, 8.0, 90.0, 155.0, 0.5 },

            // Lo-fi: keyboard and toy speakers, a toy microphone, toy circuits
            // and a cassette player's speaker, all 16-bit at 44.1 kHz.
            // Small keyboard speaker: thin, honky 900 Hz, bright peak.
            { "Casio 1", 11873u, 44100, 600, loFi, 1244,
              { highPass2 (420.0, 1.8), highPass2 (350.0, 0.7), bell (900.0, 2.0, 5.0), bell (2600.0, 2.5, 6.0),
                lowPass2 (5200.0, 1.2), lowPass2 (6500.0, 0.7) },
              4.0, 500.0, 1500.0, 4.0, 8.0, 13.6, 0.9 },
            // Another keyboard: hollow mids and a narrow, whistling top peak.
            { "Casio 2", 52990u, 44100, 1536, loFi, 3116,
              { highPass2 (300.0, 2.5), highPass1 (250.0), bell (1200.0, 1.5, -4.0), bell (3400.0, 3.0, 8.0),
                lowPass2 (6000.0, 1.4), lowPass2 (7500.0, 0.7) },
              4.0, 500.0, 1500.0, 5.0, 20.0, 34.8, 0.9 },
            // Cassette player's speaker: nasal mids, dull top.
            { "Cassette Speaker", 87205u, 44100, 1038, loFi, 2120,
              { highPass2 (220.0, 2.2), highPass2 (200.0, 0.7), bell (1000.0, 0.8, 4.0), bell (2500.0, 2.0, -4.0),
                lowPass2 (4200.0, 1.4), lowPass2 (4800.0, 0.7) },
              3.0, 400.0, 1500.0, 5.0, 14.0, 23.5, 0.9 },
            // Toy circuits: a resonant buzz and fizz, little body.
            { "Toy Circuits", 23456u, 44100, 1024, loFi, 2092,
              { highPass1 (600.0), highPass2 (500.0, 0.7), bell (1800.0, 4.0, 10.0), bell (5000.0, 3.0, 6.0),
                lowPass2 (7000.0, 2.0), lowPass1 (9000.0) },
              3.0, 800.0, 3000.0, 6.0, 14.0, 23.2, 0.9 },
            // Toy microphone: a narrow telephone band around a harsh 1.7 kHz.
            { "Toy Mic", 64508u, 44100, 2048, loFi, 4140,
              { highPass2 (450.0, 1.2), highPass2 (450.0, 0.7), bell (1700.0, 1.2, 6.0), lowPass2 (3200.0, 2.0),
                lowPass2 (3500.0, 0.7) },
              5.0, 500.0, 1500.0, 6.0, 28.0, 46.4, 0.9 },
            // Toy speaker: tiny cone, high resonance, two sharp peaks.
            { "Toy Speaker", 39183u, 44100, 1024, loFi, 2092,
              { highPass2 (650.0, 3.0), highPass1 (500.0), bell (1400.0, 3.0, 6.0), bell (3000.0, 5.0, 7.0),
                lowPass2 (5500.0, 2.5) },
              4.0, 700.0, 2000.0, 6.0, 14.0, 23.2, 0.9 },
            // Keyboard speaker, short and open.
            { "Yamaha 1", 70412u, 44100, 492, loFi, 1028,
              { highPass2 (300.0, 1.5), highPass1 (250.0), bell (2000.0, 1.2, 4.0), lowPass2 (6500.0, 1.0), lowPass1 (8000.0) },
              3.0, 500.0, 1500.0, 4.0, 6.5, 11.1, 0.9 },
            // Larger keyboard speaker: a boomy resonance, mid dip, top peak.
            { "Yamaha 2", 15827u, 44100, 2291, loFi, 4626,
              { highPass2 (220.0, 2.5), highPass2 (190.0, 0.7), bell (700.0, 1.5, -4.0), bell (3000.0, 2.0, 4.0),
                lowPass2 (6000.0, 1.2) },
              3.0, 400.0, 1500.0, 6.0, 30.0, 51.9, 0.9 },
            // Keyboard speaker with low-mid warmth and a sizzling top.
            { "Yamaha 3", 98121u, 44100, 3000, loFi, 6044,
              { highPass2 (200.0, 2.0), highPass1 (170.0), bell (450.0, 2.0, 3.0), bell (1800.0, 1.0, -3.0),
                bell (4200.0, 2.0, 6.0), lowPass2 (7000.0, 1.2), lowPass2 (8500.0, 0.6) },
              3.0, 400.0, 1500.0, 6.0, 40.0, 68.0, 0.9 },
            // Dark keyboard speaker: boxy 1.1 kHz, early roll-off.
            { "Yamaha 4", 45760u, 44100, 2500, loFi, 5044,
              { highPass2 (250.0, 1.0), bell (1100.0, 2.5, 5.0), bell (2500.0, 1.0, -3.0), lowPass2 (3800.0, 1.0),
                lowPass2 (4500.0, 0.7) },
              3.0, 400.0, 1500.0, 6.0, 34.0, 56.7, 0.9 },
        };
    }

    int fftSizeFor (int frames)
    {
        auto size = 16384;
        while (size < 2 * frames)
            size *= 2;
        return size;
    }

    std::vector<double> synthesise (const SpectralDesign& d)
    {
        const auto fftSize = fftSizeFor (d.frames);
        const Ripple ripple { d.seed, d.rippleDb, d.rippleFromHz, d.rippleFullHz, d.rippleNodesPerOctave };
        auto full = minimumPhaseResponse (designMagnitude (d.sections, ripple, (double) d.sampleRate, fftSize), fftSize);

        std::vector<double> response (full.begin(), full.begin() + d.frames);
        const auto fadeStart = d.fadeStartMs * 0.001 * d.sampleRate;
        const auto fadeEnd = std::min (d.fadeEndMs * 0.001 * d.sampleRate, (double) d.frames);
        for (int n = 0; n < d.frames; ++n)
        {
            const auto t = (double) n;
            if (t >= fadeEnd)
                response[(std::size_t) n] = 0.0;
            else if (t > fadeStart)
                response[(std::size_t) n] *= 0.5 * (1.0 + cos (pi * (t - fadeStart) / (fadeEnd - fadeStart)));
        }

        auto largest = 0.0;
        for (const auto v : response)
            largest = std::max (largest, std::abs (v));
        for (auto& v : response)
            v *= d.peak / largest;
        return response;
    }

    //==============================================================================
    // Marrow's built-in cabinet: a unit impulse plus a few early reflections (the
    // inside of a closed-back cabinet, placed by a fixed seed) run through a
    // cascade of second-order sections that shape a guitar speaker: a resonant
    // low cut, the cabinet's thump, a boxy mid dip, the cone's presence peak and
    // break-up notch, and a steep top roll-off. The tail is faded to zero over
    // its last fifth. 32-bit float, 44.1 kHz, padded with an INFO entry.
    namespace marrow
    {
        constexpr double sampleRate = 44100.0;
        constexpr int numSamples = 6629;          // about 150 ms
        constexpr std::uint32_t seed = 20240611u; // placement and strength of the reflections
        constexpr std::size_t fileBytes = 26628;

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
            const auto w = 2.0 * pi * freqHz / sampleRate, alpha = sin (w) / (2.0 * q), c = cos (w);
            return normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        }

        Biquad lowPass (double freqHz, double q)
        {
            const auto w = 2.0 * pi * freqHz / sampleRate, alpha = sin (w) / (2.0 * q), c = cos (w);
            return normalised ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        }

        Biquad peak (double freqHz, double q, double gainDb)
        {
            const auto a = decibelsToGain (gainDb / 2.0); // 10^(gainDb / 40)
            const auto w = 2.0 * pi * freqHz / sampleRate, alpha = sin (w) / (2.0 * q), c = cos (w);
            return normalised (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
        }

        double uniform (std::mt19937& random) { return (double) random() / 4294967296.0; }

        std::vector<double> design()
        {
            std::vector<double> excitation ((std::size_t) numSamples, 0.0);
            excitation[0] = 1.0;

            // Early reflections inside the cabinet: 0.3 to 4 ms, alternating
            // sign, weaker the later they arrive.
            std::mt19937 random (seed);
            for (int r = 0; r < 12; ++r)
            {
                const auto delayMs = 0.3 + 3.7 * uniform (random);
                const auto index = (std::size_t) std::lround (delayMs * 0.001 * sampleRate);
                const auto strength = 0.25 * exp (-delayMs / 1.5) * (0.5 + uniform (random));
                excitation[index] += (r % 2 == 0 ? -strength : strength);
            }

            std::vector<Biquad> speaker {
                highPass (75.0, 0.9),     // sealed-box low cut
                peak (110.0, 1.4, 4.0),   // cabinet thump
                peak (420.0, 1.0, -3.5),  // boxy mids pulled back
                peak (2300.0, 1.8, 5.0),  // cone presence
                peak (3600.0, 4.0, -5.0), // cone break-up notch
                lowPass (5200.0, 0.8),    // the speaker's top roll-off, two sections
                lowPass (6500.0, 0.6),
            };

            std::vector<float> response ((std::size_t) numSamples);
            const auto fadeStart = numSamples * 4 / 5;
            for (int n = 0; n < numSamples; ++n)
            {
                auto y = excitation[(std::size_t) n];
                for (auto& section : speaker)
                    y = section.process (y);

                if (n >= fadeStart)
                    y *= 0.5 * (1.0 + cos (pi * (double) (n - fadeStart) / (double) (numSamples - fadeStart)));
                response[(std::size_t) n] = (float) y;
            }

            // Peak at half scale; the convolution normalises again when it loads it.
            float peakValue = 0.0f;
            for (auto v : response)
                peakValue = std::max (peakValue, std::abs (v));
            for (auto& v : response)
                v *= 0.5f / peakValue;
            return { response.begin(), response.end() };
        }

        const WaveLayout layout { WaveLayout::Samples::float32, false, true, "ISFT", "Marrow cabinet response designer" };
    } // namespace marrow
} // namespace

std::vector<DesignedFile> designAllResponses()
{
    std::vector<DesignedFile> files;
    for (const auto& d : thrumDesigns())
        files.push_back ({ DesignedFile::Plugin::thrum, std::string (d.name) + ".wav", d.seed,
                           makeWaveFile (synthesise (d), d.sampleRate, d.layout, d.fileBytes) });

    files.push_back ({ DesignedFile::Plugin::marrow, "default_ir.wav", marrow::seed,
                       makeWaveFile (marrow::design(), (int) marrow::sampleRate, marrow::layout, marrow::fileBytes) });
    return files;
}
} // namespace ferrox::irdesign
