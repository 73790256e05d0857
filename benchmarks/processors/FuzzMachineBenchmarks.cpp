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

/** Hysteresis while its controls ramp: the model's coefficients are derived per sample. */
void hysteresisRamping (benchmark::State& state)
{
    constexpr double fs = ferrox::bench::hostSampleRate;
    constexpr int blockSize = ferrox::bench::hostBlockSize;
    ferrox::test::ProcessorBench bench ("Hysteresis", fs, blockSize);
    const auto inputs = bench.makeInputs (ferrox::test::TestSignal::Sine, 2, (int) fs, ferrox::bench::tonePeak);

    for (auto _ : state)
        for (int start = 0, block = 0; start < (int) fs; start += blockSize, ++block)
        {
            // A new target every block keeps the smoothers ramping throughout.
            bench.setParameter ("drive", (block % 2 == 0) ? 0.3f : 0.7f);
            bench.process (inputs, start, juce::jmin (blockSize, (int) fs - start));
            benchmark::DoNotOptimize (bench.getOutput (0).getReadPointer (0));
        }
}
} // namespace

BENCHMARK (fuzzMachineMode15)->Name ("Processor/Fuzz Machine/Mode 1.5")->Arg (48000)->Arg (44100)->Unit (benchmark::kMillisecond);
BENCHMARK (fuzzMachinePrepare)->Name ("Processor/Fuzz Machine/prepare")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (hysteresisRamping)->Name ("Processor/Hysteresis/controls ramping")->Unit (benchmark::kMillisecond);
