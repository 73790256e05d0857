#include "PlayOneSecond.h"

namespace
{
/**
    The Solo-Vibe with all twenty stages: one second of stereo host audio at
    48 kHz, at 1x or 8x (the argument). Every stage recomputes both filters'
    coefficients every sample, so 8x with twenty stages is its costly corner.
*/
void SoloVibeTwentyStagesOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Solo-Vibe", (int) state.range (0), [] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("num_stages", 20.0f);
    });
}

/** Phaser4 in stereo mode (each side its own sweep), one second at 1x or 8x. */
void Phaser4StereoOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Phaser4", (int) state.range (0), [] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("stereo", 1.0f);
    });
}
} // namespace

BENCHMARK (SoloVibeTwentyStagesOneSecond)->Name ("Processor/Solo-Vibe/TwentyStages/Factor")->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond);
BENCHMARK (Phaser4StereoOneSecond)->Name ("Processor/Phaser4/Stereo/Factor")->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond);
