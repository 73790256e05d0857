#pragma once

#include <cstdint>
#include <vector>

namespace ferrox::irdesign
{
/** One analog section of a designed magnitude curve. */
struct Section
{
    enum class Kind
    {
        highPass1, // first order, corner at hz
        highPass2, // second order, resonance q at hz
        lowPass1,
        lowPass2,
        bell, // peak or dip of db at hz, width q
    };

    Kind kind;
    double hz;
    double q = 0.7071;
    double db = 0.0;
};

inline Section highPass1 (double hz) { return { Section::Kind::highPass1, hz }; }
inline Section highPass2 (double hz, double q) { return { Section::Kind::highPass2, hz, q }; }
inline Section lowPass1 (double hz) { return { Section::Kind::lowPass1, hz }; }
inline Section lowPass2 (double hz, double q) { return { Section::Kind::lowPass2, hz, q }; }
inline Section bell (double hz, double q, double db) { return { Section::Kind::bell, hz, q, db }; }

/**
    Seeded fine structure laid over the smooth curve: the uneven response of a
    real cone and box. Random levels in [-depthDb, depthDb] sit at nodes spaced
    1 / nodesPerOctave octave apart from fromHz upwards and are joined by
    raised-cosine steps; the ripple fades in from nothing at fromHz to its full
    depth at fullHz.
*/
struct Ripple
{
    std::uint32_t seed;
    double depthDb;
    double fromHz;
    double fullHz;
    double nodesPerOctave;
};

/** Level in dB of the sections alone (no ripple) at a frequency. */
double sectionsDecibels (const std::vector<Section>& sections, double hz);

/**
    The linear magnitude of sections plus ripple at the fftSize / 2 + 1 bin
    frequencies from 0 to sampleRate / 2, with a floor at -120 dB so that its
    logarithm stays finite.
*/
std::vector<double> designMagnitude (const std::vector<Section>& sections, const Ripple& ripple, double sampleRate, int fftSize);
} // namespace ferrox::irdesign
