#pragma once

#include <support/ProcessorBench.h>

#include <benchmark/benchmark.h>

namespace ferrox::bench
{
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr float tonePeak = 0.3f;

/**
    One iteration is one second of host audio through the registered
    processor storeName, played in blocks as the graph plays it, at the
    oversampling factor given; configure (bench) sets its parameters first.
*/
template <typename Configure>
void playOneSecond (benchmark::State& state, const juce::String& storeName, int factor, Configure&& configure)
{
    const auto sampleRate = hostSampleRate * factor;
    const auto blockSize = hostBlockSize * factor;
    const auto samplesPerSecond = (int) sampleRate;

    ferrox::test::ProcessorBench bench (storeName);
    configure (bench);
    bench.prepare (sampleRate, blockSize);
    const auto inputs = bench.makeInputs (ferrox::test::TestSignal::Sine, 2, samplesPerSecond, tonePeak);

    const auto playSecond = [&]
    {
        for (int start = 0; start < samplesPerSecond; start += blockSize)
            bench.process (inputs, start, juce::jmin (blockSize, samplesPerSecond - start));
    };

    // Warm-ups and parameter ramps settle before the timing starts.
    playSecond();
    for (auto _ : state)
    {
        playSecond();
        if (bench.getNumOutputs() > 0)
            benchmark::DoNotOptimize (bench.getOutput (0).getReadPointer (0));
    }
}
} // namespace ferrox::bench
