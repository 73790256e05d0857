// Cost of one tuner analysis slice (the autocorrelation search) by processing
// rate: decimation to at most 48 kHz keeps it flat as the oversampling grows.
#include <thrum/processors/utility/TunerBackgroundTask.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void tunerSlice (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    constexpr int blockSize = 512;
    TunerBackgroundTask task;
    task.prepare (sampleRate, blockSize);

    // A low E (82.4 Hz): a long period, so the search walks many lags.
    std::vector<float> block (blockSize);
    const auto numBlocks = (int) (0.5 * sampleRate) / blockSize;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int n = 0; n < blockSize; ++n)
            block[(size_t) n] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 82.41 * (b * blockSize + n) / sampleRate);
        task.pushBlock (block.data(), blockSize);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (task.runSlice());
    state.counters["analysis_size"] = task.getAnalysisSize();
}
} // namespace

BENCHMARK (tunerSlice)->Arg (48000)->Arg (96000)->Arg (768000)->Unit (benchmark::kMillisecond);
