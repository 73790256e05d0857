// Time per sample of the bucket-brigade delay: the cost follows the
// number of clock ticks per sample, 2 x STAGES / (sample rate x delay), at most about 100.
#include "BenchmarkHelpers.h"

#include <thrum/dsp/BBDDelayWrapper.h>

namespace
{
using ferrox::bench::noiseBlock;
using ferrox::bench::reportTimePerSample;

constexpr int blockSize = 512;

template <size_t STAGES>
void bucketBrigadeDelay (benchmark::State& state)
{
    ferrox::BBD::BBDDelayWrapper<STAGES, 0> bbd;
    bbd.prepare ({ 48000.0, blockSize, 1 });
    bbd.setDelay ((float) state.range (0));

    const auto input = noiseBlock (blockSize);
    for (auto _ : state)
    {
        bbd.updateFilterCoefficients (10000.0f);
        for (int n = 0; n < blockSize; ++n)
        {
            bbd.pushSample (0, input[(size_t) n]);
            benchmark::DoNotOptimize (bbd.popSample (0));
        }
    }
    reportTimePerSample (state, blockSize);
}
// Chorus and flanger: 1024 stages at 1 ms, 10 ms and 40 ms.
BENCHMARK_TEMPLATE (bucketBrigadeDelay, 1024)->ArgName ("delaySamples")->Arg (48)->Arg (480)->Arg (1920);
// Delay: 65536 stages from the clock floor (100 ticks per sample) to 1 s.
BENCHMARK_TEMPLATE (bucketBrigadeDelay, 65536)->ArgName ("delaySamples")->Arg (0)->Arg (4800)->Arg (48000);
} // namespace
