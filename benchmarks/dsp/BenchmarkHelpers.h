#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace ferrox::bench
{
/** Reports the time per processed sample (printed with its SI prefix, e.g. "12.5ns"), next to the per-iteration time. */
inline void reportTimePerSample (benchmark::State& state, int samplesPerIteration)
{
    state.counters["time_per_sample"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** A block of white noise in [-1, 1] with a fixed seed. */
inline std::vector<float> noiseBlock (int numSamples)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> block ((size_t) numSamples);
    for (auto& x : block)
        x = dist (rng);
    return block;
}
} // namespace ferrox::bench
