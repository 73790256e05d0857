#include "PlayOneSecond.h"

namespace
{
/**
    The chorus and the flanger with clean or bucket-brigade lines: one second
    of stereo host audio at 48 kHz, at 1x or 8x (the first argument), with the
    line kind as the second (0 clean, 1 lo-fi). The lo-fi lines retune their
    clock and filter banks every sample, and 8x plays eight times as many
    samples, so that corner is the costly one.
*/
void playWithLines (benchmark::State& state, const char* storeName)
{
    const auto factor = (int) state.range (0);
    const auto delayType = (float) state.range (1);
    ferrox::bench::playOneSecond (state, storeName, factor, [delayType] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("delay_type", delayType);
    });
}

void ChorusOneSecond (benchmark::State& state)
{
    playWithLines (state, "Chorus");
}

void FlangerOneSecond (benchmark::State& state)
{
    playWithLines (state, "Flanger");
}
} // namespace

BENCHMARK (ChorusOneSecond)->Name ("Processor/Chorus/FactorAndDelayType")->ArgsProduct ({ { 1, 8 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (FlangerOneSecond)->Name ("Processor/Flanger/FactorAndDelayType")->ArgsProduct ({ { 1, 8 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
