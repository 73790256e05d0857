#include "PlayOneSecond.h"

#include <thrum/processors/drive/Vavezud.h>

namespace
{
/** One second of stereo audio at 48 kHz through the Vavezud in the mode given by index (0 "Traditional", 1 "Neural"). */
void vavezudOneSecond (benchmark::State& state)
{
    const auto mode = (float) state.range (0);
    const juce::ScopedNoDenormals noDenormals; // as in the plug-in's block callback
    ferrox::bench::playOneSecond (state, "Vavezud", 1, [mode] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("mode", mode);
        bench.setParameter ("gain", 0.7f);
    });
}

/** One prepare at the rate given by index (Hz), 512-sample blocks: the ten networks' warm-ups and the processor's. */
void vavezudPrepare (benchmark::State& state)
{
    Vavezud processor;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
        processor.prepareProcessing ((double) state.range (0), 512);
}
} // namespace

BENCHMARK (vavezudOneSecond)->Name ("Processor/Vavezud/Traditional")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (vavezudOneSecond)->Name ("Processor/Vavezud/Neural")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (vavezudPrepare)->Name ("Processor/Vavezud/Prepare48k")->Arg (48000)->Unit (benchmark::kMillisecond);
BENCHMARK (vavezudPrepare)->Name ("Processor/Vavezud/Prepare96k")->Arg (96000)->Unit (benchmark::kMillisecond);
