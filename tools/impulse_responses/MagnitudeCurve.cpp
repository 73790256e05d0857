#include "MagnitudeCurve.h"

#include "PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

namespace ferrox::irdesign
{
namespace
{
    constexpr double floorDb = -120.0;

    /** |H(j 2 pi f)|^2 of one section, as the analog prototype has it. */
    double squaredMagnitude (const Section& s, double hz)
    {
        const auto x = hz / s.hz, x2 = x * x;
        const auto resonance = [&] (double q) { return (1.0 - x2) * (1.0 - x2) + x2 / (q * q); };
        switch (s.kind)
        {
            case Section::Kind::highPass1: return x2 / (1.0 + x2);
            case Section::Kind::lowPass1: return 1.0 / (1.0 + x2);
            case Section::Kind::highPass2: return x2 * x2 / resonance (s.q);
            case Section::Kind::lowPass2: return 1.0 / resonance (s.q);
            case Section::Kind::bell:
            {
                const auto a = decibelsToGain (s.db * 0.5); // the cookbook's A = 10^(dB / 40)
                return resonance (s.q / a) / resonance (s.q * a);
            }
        }
        return 1.0;
    }

    /** Uniform in [0, 1) from the generator's raw output, the same on every standard library. */
    double uniform (std::mt19937& random) { return (double) random() / 4294967296.0; }

    double log2 (double x) { return log (x) / 0.69314718055994530942; }

    double raisedCosine (double t) { return 0.5 * (1.0 - cos (pi * std::clamp (t, 0.0, 1.0))); }
} // namespace

double sectionsDecibels (const std::vector<Section>& sections, double hz)
{
    auto db = 0.0;
    for (const auto& s : sections)
        db += 10.0 * log10 (squaredMagnitude (s, hz));
    return db;
}

std::vector<double> designMagnitude (const std::vector<Section>& sections, const Ripple& ripple, double sampleRate, int fftSize)
{
    const auto nyquist = sampleRate / 2.0;
    const auto nodeCount = (std::size_t) std::ceil (log2 (nyquist / ripple.fromHz) * ripple.nodesPerOctave) + 2;
    std::vector<double> nodes (nodeCount);
    std::mt19937 random (ripple.seed);
    for (auto& v : nodes)
        v = 2.0 * uniform (random) - 1.0;
    const auto fadeOctaves = log2 (ripple.fullHz / ripple.fromHz);

    std::vector<double> magnitude ((std::size_t) fftSize / 2 + 1);
    for (std::size_t k = 0; k < magnitude.size(); ++k)
    {
        // Every design has a high-pass, whose zero at 0 Hz would put a deep step
        // into the log magnitude between the first two bins; 0 Hz takes the
        // first bin's level instead, which keeps the cepstrum short.
        const auto hz = (double) std::max (k, (std::size_t) 1) * sampleRate / (double) fftSize;

        auto db = sectionsDecibels (sections, hz);
        if (hz > ripple.fromHz)
        {
            const auto octaves = log2 (hz / ripple.fromHz);
            const auto position = octaves * ripple.nodesPerOctave;
            const auto node = (std::size_t) position;
            const auto t = position - (double) node;
            const auto level = nodes[node] + (nodes[node + 1] - nodes[node]) * raisedCosine (t);
            db += ripple.depthDb * raisedCosine (octaves / fadeOctaves) * level;
        }
        magnitude[k] = decibelsToGain (std::max (db, floorDb));
    }
    return magnitude;
}
} // namespace ferrox::irdesign
