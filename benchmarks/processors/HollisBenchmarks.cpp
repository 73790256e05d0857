#include "PlayOneSecond.h"

namespace
{
/** Hollis at full drive, where the clipper and both stages' Newton solves work hardest, at 1x and 4x. */
void hollisAtFullDrive (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Hollis", (int) state.range (0), [] (auto& bench) { bench.setParameter ("drive", 1.0f); });
}

/** One prepare: both stages' set-up and settling per channel, then the silent warm-up of the whole chain. */
void hollisPrepare (benchmark::State& state)
{
    ferrox::test::ProcessorBench bench ("Hollis");
    for (auto _ : state)
        bench.processor().prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
}
} // namespace

BENCHMARK (hollisAtFullDrive)->Name ("Processor/Hollis/FullDrive")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (hollisPrepare)->Name ("Processor/Hollis/Prepare")->Unit (benchmark::kMillisecond);
