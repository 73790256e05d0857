#include "PlayOneSecond.h"

namespace
{
// The default states (Fuzz Machine in "Mode 2", Hysteresis and Dirty Tube at
// rest) are measured by the registry benchmark; these are what it leaves out.

void fuzzMachineMode15 (benchmark::State& state)
{
    ferrox::bench::playOneSecondAt (state, "Fuzz Machine", state.range (0), ferrox::bench::hostBlockSize,
                                    [] (auto& bench) { bench.setParameter ("model", 0.0f); });
}

/** A prepare: the weights copied in, the path prepared and the silent settling run (at least 100 passes). */
void fuzzMachinePrepare (benchmark::State& state)
{
    ferrox::test::ProcessorBench bench ("Fuzz Machine");
    for (auto _ : state)
        bench.prepare ((double) state.range (0), ferrox::bench::hostBlockSize);
}

/** Hysteresis while its drive ramps: the model's coefficients are derived per sample. */
void hysteresisRamping (benchmark::State& state) { ferrox::bench::playOneSecondRamping (state, "Hysteresis", "drive", 0.3f, 0.7f); }
} // namespace

BENCHMARK (fuzzMachineMode15)->Name ("Processor/Fuzz Machine/Mode 1.5")->Arg (48000)->Arg (44100)->Unit (benchmark::kMillisecond);
BENCHMARK (fuzzMachinePrepare)->Name ("Processor/Fuzz Machine/prepare")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (hysteresisRamping)->Name ("Processor/Hysteresis/drive ramping")->Unit (benchmark::kMillisecond);
