// Time per sample of the delay lines, as the processors drive them.
#include "BenchmarkHelpers.h"

#include <thrum/dsp/DelayLine.h>

namespace
{
namespace Types = ferrox::DelayLineInterpolationTypes;
using ferrox::bench::noiseBlock;
using ferrox::bench::reportTimePerSample;

constexpr int blockSize = 512;

// The plug-in's latency and bypass lines: two channels through the block routine.
void integerDelayBlock (benchmark::State& state)
{
    ferrox::DelayLine<float, Types::None> line (1024);
    line.prepare ({ 48000.0, blockSize, 2 });
    line.setDelay (100.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto input = noiseBlock (blockSize);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), blockSize);
        juce::dsp::AudioBlock<float> block (buffer);
        line.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportTimePerSample (state, 2 * blockSize);
}
BENCHMARK (integerDelayBlock);

// Chorus-style use: a long line read at a delay that moves every sample.
template <typename InterpolationType>
void modulatedFractionalDelay (benchmark::State& state)
{
    ferrox::DelayLine<float, InterpolationType> line (262144);
    line.prepare ({ 48000.0, blockSize, 1 });

    const auto input = noiseBlock (blockSize);
    float phase = 0.0f;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            phase += 0.0001f;
            if (phase >= 1.0f)
                phase -= 1.0f;
            line.pushSample (0, input[(size_t) n]);
            benchmark::DoNotOptimize (line.popSample (0, 900.0f + 300.0f * phase, true));
        }
    }
    reportTimePerSample (state, blockSize);
}
BENCHMARK_TEMPLATE (modulatedFractionalDelay, Types::None);
BENCHMARK_TEMPLATE (modulatedFractionalDelay, Types::Lagrange3rd);
BENCHMARK_TEMPLATE (modulatedFractionalDelay, Types::Lagrange5th);

// Spring-reverb-style use: four lanes at once, short fixed delay; one sample is one four-lane vector.
void simdThiranDelay (benchmark::State& state)
{
    using Batch = xsimd::batch<float, xsimd::sse2>;
    ferrox::DelayLine<Batch, Types::Thiran> line (168);
    line.prepare ({ 48000.0, blockSize, 1 });
    line.setDelay (120.3f);

    const auto input = noiseBlock (blockSize + 3);
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            line.pushSample (0, Batch::load_unaligned (input.data() + n));
            benchmark::DoNotOptimize (line.popSample (0));
        }
    }
    reportTimePerSample (state, blockSize);
}
BENCHMARK (simdThiranDelay);
} // namespace
