#pragma once

#include <support/ProcessorBench.h>

#include <benchmark/benchmark.h>

#include <utility>

namespace ferrox::bench
{
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr float tonePeak = 0.3f;

/**
    One iteration is one second of audio at sampleRate through the registered
    processor storeName, played in blocks of blockSize as the graph plays
    them; configure (bench) sets its parameters first.
*/
template <typename Configure>
void playOneSecondAt (benchmark::State& state, const juce::String& storeName, double sampleRate, int blockSize, Configure&& configure)
{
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

/** One second of host audio at 48 kHz, at the oversampling factor given, as the graph plays it. */
template <typename Configure>
void playOneSecond (benchmark::State& state, const juce::String& storeName, int factor, Configure&& configure)
{
    playOneSecondAt (state, storeName, hostSampleRate * factor, hostBlockSize * factor, std::forward<Configure> (configure));
}

/** One iteration is one prepare of storeName at 48 kHz and 512-sample blocks: its set-up, settling and warm-up. */
inline void prepareOnce (benchmark::State& state, const char* storeName)
{
    ferrox::test::ProcessorBench bench (storeName);
    for (auto _ : state)
        bench.processor().prepareProcessing (hostSampleRate, hostBlockSize);
}

/**
    One second of host audio at 48 kHz through storeName while the parameter
    paramID alternates between two values at every block, so that its
    smoother ramps throughout.
*/
inline void playOneSecondRamping (benchmark::State& state, const juce::String& storeName, const juce::String& paramID, float first, float second)
{
    ferrox::test::ProcessorBench bench (storeName, hostSampleRate, hostBlockSize);
    const auto samplesPerSecond = (int) hostSampleRate;
    const auto inputs = bench.makeInputs (ferrox::test::TestSignal::Sine, 2, samplesPerSecond, tonePeak);

    for (auto _ : state)
        for (int start = 0, block = 0; start < samplesPerSecond; start += hostBlockSize, ++block)
        {
            bench.setParameter (paramID, (block % 2 == 0) ? first : second);
            bench.process (inputs, start, juce::jmin (hostBlockSize, samplesPerSecond - start));
            benchmark::DoNotOptimize (bench.getOutput (0).getReadPointer (0));
        }
}
} // namespace ferrox::bench
