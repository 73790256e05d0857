#include "PlayOneSecond.h"

namespace
{
/**
    Dozu Zodiv with all eight stages in stereo mode (each side its own
    network and sweep), swept by its own LFO through the optical cell (the
    modulation input left unconnected): one second of stereo host audio at
    48 kHz, at 1x or 4x (the argument).
*/
void DozuZodivEightStagesOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Dozu Zodiv", (int) state.range (0), [] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("stages", 3.0f);
        bench.setParameter ("stereo", 1.0f);
        bench.setInputConnected (1, false);
    });
}
} // namespace

BENCHMARK (DozuZodivEightStagesOneSecond)->Name ("Processor/Dozu Zodiv/EightStages/Factor")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
