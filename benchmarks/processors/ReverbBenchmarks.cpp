#include <benchmark/benchmark.h>

#include <thrum/processors/other/ShimmerReverb.h>
#include <thrum/processors/other/SmoothReverb.h>

namespace
{
/**
    The cost of one prepare of a reverb at 48 kHz: it allocates and zeroes
    its cores (tens of MiB) and draws new line lengths, so it must stay off
    the audio thread.
*/
template <typename Reverb>
void ReverbPrepare (benchmark::State& state)
{
    Reverb processor;
    processor.prepareProcessing (48000.0, 512);
    for (auto _ : state)
    {
        processor.prepareProcessing (48000.0, 512);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (ReverbPrepare<SmoothReverb>)->Name ("Processor/SmoothReverb/Prepare")->Unit (benchmark::kMillisecond);
BENCHMARK (ReverbPrepare<ShimmerReverb>)->Name ("Processor/ShimmerReverb/Prepare")->Unit (benchmark::kMillisecond);
