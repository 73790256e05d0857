#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace ferrox::Reverb
{
/**
    One diffusion stage of the reverb: eight channels, each delayed by its own
    random time, shuffled into a random order, given a random polarity and
    mixed by an 8-point Hadamard matrix scaled by 1/sqrt(8). The mix is
    orthogonal, so a chain of diffusers smears the signal in time without
    changing its energy.

    The eight rings take 8 MiB: the reverb allocates its diffusers once, in
    its prepare, and never on the stack.
*/
class ChannelDiffuser
{
public:
    static constexpr int numChannels = 8;
    static constexpr int ringSize = 1 << 18;

    using Frame = std::array<float, (size_t) numChannels>;

    /**
        Draws a fresh layout from a non-deterministic seed and clears the rings.
        Every prepare draws anew, so the diffusers of one reverb differ.
    */
    void prepare (double sampleRate);

    /** Draws the layout from the given generator, so tests can reproduce it. */
    void prepare (double sampleRate, std::mt19937& generator);

    /** Places the read positions for a delay size in milliseconds (scaled per channel). */
    void setDelaySize (float sizeMs) noexcept;

    /** Writes one input frame and returns the mixed output frame. */
    const Frame& processFrame (const Frame& input) noexcept;

    /**
        Each ring's storage: the ring plus one cache line of padding, so that
        the eight rings, which are all written at the same index, do not start
        a power of two apart and fall into the same cache sets.
    */
    static constexpr int ringStride = ringSize + 16;

    std::array<std::array<float, (size_t) ringStride>, (size_t) numChannels> rings;
    Frame relativeDelays {};
    Frame polarities {};
    std::array<int64_t, (size_t) numChannels> channelOrder {};
    int writeIndex = 0;
    Frame readPositions {};
    Frame output {};
    float delayScale = 0.0f;
};
} // namespace ferrox::Reverb
