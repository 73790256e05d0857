#pragma once

#include <cstdint>
#include <vector>

namespace ferrox::training
{
/**
    A small deterministic random source: the same seed gives the same numbers
    with every compiler and standard library (the standard distributions do
    not promise that).
*/
class Random
{
public:
    explicit Random (std::uint64_t seed) noexcept;

    std::uint64_t next() noexcept;

    /** Uniform in [0, 1). */
    double uniform() noexcept;

    /** Uniform in [low, high). */
    double uniform (double low, double high) noexcept { return low + (high - low) * uniform(); }

    /** A whole number in [0, count). */
    int index (int count) noexcept { return (int) (uniform() * count); }

private:
    std::uint64_t state;
};

/** Seeded synthetic playing: the audio and a swept control between 0 and 1, both numFrames long. */
struct Playing
{
    std::vector<float> audio;
    std::vector<float> conditioning;
};

/**
    Guitar- and bass-like material at the given rate: plucked strings
    (Karplus-Strong) across the neck, chords, palm mutes, bends, bass lines,
    sine sweeps, noise bursts and silences, each phrase at its own peak
    between about -40 and 0 dBFS. The conditioning holds values across 0..1
    (the ends often, many on the knob's eighths) and ramps slowly
    between them, independently of the phrases, so that every knob position
    meets every kind of playing.
*/
Playing makePlaying (std::uint64_t seed, double sampleRate, int numFrames);
} // namespace ferrox::training
