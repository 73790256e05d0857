// The envelope-driven filters beyond their default state, which the registry
// benchmark measures: the Envelope Filter and the Crying Child with direct
// control and without their Level cable (their own followers), and the cost
// of the Crying Child's prepare, which settles the circuit on silence.
#include "PlayOneSecond.h"

#include <thrum/processors/other/CryBaby.h>

namespace
{
void configureMode (ferrox::test::ProcessorBench& bench, int mode)
{
    // 0: own follower (no Level cable); 1: direct control.
    if (mode == 0)
        bench.setInputConnected (1, false);
    else
        bench.setParameter ("direct_control", 1.0f);
}

void EnvelopeFilterOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Envelope Filter", 1, [&state] (auto& bench) { configureMode (bench, (int) state.range (0)); });
}

void CryingChildOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Crying Child", 1, [&state] (auto& bench) { configureMode (bench, (int) state.range (0)); });
}

/** One prepare at 48 kHz (the circuit at 96 kHz): the model's matrices and the settling on silence. */
void CryingChildPrepare (benchmark::State& state)
{
    CryBaby wah;
    for (auto _ : state)
    {
        wah.prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
        benchmark::DoNotOptimize (wah.didSettle());
    }
}
} // namespace

BENCHMARK (EnvelopeFilterOneSecond)->Name ("Processor/Envelope Filter/Mode")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (CryingChildOneSecond)->Name ("Processor/Crying Child/Mode")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (CryingChildPrepare)->Name ("Processor/Crying Child/Prepare")->Unit (benchmark::kMillisecond);
