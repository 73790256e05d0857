#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <random>

namespace ferrox::Reverb
{
/**
    A twelve-line feedback delay network.

    Per sample it reads one value from each line, mixes the twelve with a
    Householder reflection (I - 2/12 of the all-ones matrix, orthogonal, so the
    mix keeps the energy), filters each mixed value with the configuration's
    loop filtering and writes it back into its line together with the caller's
    input for that line. The mixed, unfiltered values stay in lineOutputs for
    the caller to tap.

    The line lengths are fractions of one delay time: line k's relative length
    lies in [(k+1)/13, (k+2)/13), drawn anew at every prepare from a generator
    seeded by the operating system, so no two preparations sound quite alike.
    The lines are fixed rings of 2^18 samples: a length past that wraps around
    the ring (at high oversampling rates with long delay times).

    The rings take 12 MiB: owners hold the network on the heap, allocate it in
    their prepare and never on the audio thread.

    ConfigType: DefaultFDNConfig<float, 12> or a subclass that adds its own
    stages to the loop filtering (its processLines()).
*/
template <typename ConfigType>
class FDN
{
public:
    static constexpr int numLines = 12;
    static constexpr int ringSize = 1 << 18;
    using LineValues = std::array<float, (size_t) numLines>;

    /** Clears the lines and draws fresh lengths from seeds of the operating system's random source. */
    void prepare (double sampleRate)
    {
        std::random_device seedSource;
        prepare (sampleRate, seedSource);
    }

    /**
        As prepare (sampleRate), with the 32-bit seeds (one per line, in line
        order) taken from seedSource(), so tests can reproduce a layout.
    */
    template <typename SeedSource>
    void prepare (double sampleRate, SeedSource& seedSource)
    {
        samplesPerMs = (float) (sampleRate / 1000.0);

        for (int k = 0; k < numLines; ++k)
        {
            lines[(size_t) k].fill (0.0f);
            writeIndex = 0;

            std::mt19937 generator { (std::uint32_t) seedSource() };
            const auto u1 = (double) generator();
            const auto u2 = (double) generator();
            const auto r = (u2 * 4294967296.0 + u1) * 0x1p-64;
            const auto low = (k + 1) / 13.0;
            const auto high = (k + 2) / 13.0;
            relativeDelay[(size_t) k] = (float) (low + r * (high - low));
        }

        lineOutputs.fill (0.0f);
        config.prepare (sampleRate);
    }

    /** Sets the twelve line lengths from a delay time in milliseconds and places the read positions. */
    void setDelayTime (float delayMs) noexcept
    {
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            delaySamples[k] = relativeDelay[k] * delayMs * samplesPerMs;
            readPointer[k] = std::fmod ((float) writeIndex + std::max (delaySamples[k], 1.0f), (float) ringSize);
        }
    }

    /**
        Designs each line's first-order shelf from its present length so that a
        signal circulating through the network falls by 60 dB in lowT60Ms below
        the transition frequency and in highT60Ms above it. Call it after
        setDelayTime; the filter states carry over.
    */
    void setDecayTimes (float lowT60Ms, float highT60Ms, float transitionHz) noexcept
    {
        const auto K = 1.0f / std::tan (3.1415927f * transitionHz / (float) config.fs);
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            const auto lengthMs = delaySamples[k] / samplesPerMs;
            const auto gLow = std::pow (0.001f, lengthMs / lowT60Ms);
            const auto gHigh = std::pow (0.001f, lengthMs / highT60Ms);
            config.delayLineFilters[k].setShelf (gLow, gHigh, K);
        }
    }

    /** Runs one sample with one input per line; the mixed line values are left in lineOutputs. */
    inline void processSample (const LineValues& inputs) noexcept
    {
        constexpr auto stepBack = (float) (ringSize - 1);
        constexpr auto ringLength = (float) ringSize;

        float sum = 0.0f;
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            auto& pointer = readPointer[k];
            lineOutputs[k] = lines[k][(size_t) pointer];
            sum += lineOutputs[k];

            pointer += stepBack;
            if (pointer >= ringLength)
                pointer -= ringLength;
        }

        const auto reflection = sum * (-2.0f / (float) numLines);
        for (auto& value : lineOutputs)
            value += reflection;

        config.processLines (lineOutputs);

        for (size_t k = 0; k < (size_t) numLines; ++k)
            lines[k][(size_t) writeIndex] = config.filteredOutputs[k] + inputs[k];

        writeIndex = writeIndex == 0 ? ringSize - 1 : writeIndex - 1;
    }

    /**
        Each line's storage: the ring plus one cache line of padding, so that
        the twelve lines, which are all written at the same index, do not
        start a power of two apart and fall into the same cache sets.
    */
    static constexpr int lineStride = ringSize + 16;

    std::array<std::array<float, (size_t) lineStride>, (size_t) numLines> lines;
    LineValues relativeDelay {};
    LineValues delaySamples {};
    int writeIndex = 0;
    LineValues readPointer {};
    LineValues lineOutputs {};
    float samplesPerMs = 48.0f;
    ConfigType config;
};
} // namespace ferrox::Reverb
