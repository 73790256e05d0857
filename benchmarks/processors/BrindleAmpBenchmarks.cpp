#include <benchmark/benchmark.h>

#include <cmath>

#include <thrum/neural/CpuFeatures.h>
#include <thrum/processors/drive/BrindleAmp.h>

namespace
{
/**
    One second of stereo audio at 48 kHz in 512-sample blocks through Brindle
    playing its first built-in model (conditioned, 40 units), on the SSE build
    (argument 0) or the AVX build (argument 1): the reported CPU time is the
    cost of playing the model for one second.
*/
void brindleOneSecond (benchmark::State& state)
{
    const bool avx = state.range (0) != 0;
    if (avx && ! ferrox::neural::CpuFeatures::ofThisProcessor().choosesAvxBuild())
    {
        state.SkipWithError ("no AVX and FMA3 on this processor");
        return;
    }

    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    BrindleAmp processor;
    processor.useSimdBuild (avx);
    processor.prepareProcessing (fs, blockSize);

    const auto numSamples = blocksPerSecond * blockSize;
    juce::AudioBuffer<float> second (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < numSamples; ++n)
            second.setSample (ch, n, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / fs + ch));

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto playSecond = [&] {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, second, ch, start, blockSize);
            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    const juce::ScopedNoDenormals noDenormals;
    playSecond();
    for (auto _ : state)
        playSecond();
}
} // namespace

BENCHMARK (brindleOneSecond)->Name ("Processor/Brindle/SSE")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (brindleOneSecond)->Name ("Processor/Brindle/AVX")->Arg (1)->Unit (benchmark::kMillisecond);
