#include "PlayOneSecond.h"

namespace
{
/** One second of stereo audio at 48 kHz through the Waveshaper with the shape given by index, at 12 dB of drive. */
void waveshaperOneSecond (benchmark::State& state)
{
    const auto shape = (float) state.range (0);
    const juce::ScopedNoDenormals noDenormals; // as in the plug-in's block callback
    ferrox::bench::playOneSecond (state, "Waveshaper", 1, [shape] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("shape", shape);
        bench.setParameter ("drive", 12.0f);
    });
}
} // namespace

// A cheap curve ("Hard"), a table curve ("Fuzz Center") and an antiderivative folder ("West Coast Fold").
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/Hard")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/FuzzCenter")->Arg (26)->Unit (benchmark::kMillisecond);
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/WestCoastFold")->Arg (15)->Unit (benchmark::kMillisecond);
