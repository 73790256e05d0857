#include "PlayOneSecond.h"

namespace
{
/** The tone stack while its bass knob never rests: the junction is recomputed every sample of both channels. */
void trainerToneWhileTheBassKnobRamps (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Trainer Tone", "bass", 0.2f, 0.8f);
}

/** The pre-amp while drive never rests: both pot legs change every sample, each a recomputation of the first stage's junction. */
void trainerRevWhileDriveRamps (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Trainer Rev.", "drive", 0.2f, 0.8f);
}

/** One prepare of the pre-amp: both stages set up and settled, then its 100000-sample warm-up. */
void trainerRevPrepare (benchmark::State& state)
{
    ferrox::test::ProcessorBench bench ("Trainer Rev.");
    for (auto _ : state)
        bench.processor().prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
}
} // namespace

BENCHMARK (trainerToneWhileTheBassKnobRamps)->Name ("Processor/TrainerTone/BassRamping")->Unit (benchmark::kMillisecond);
BENCHMARK (trainerRevWhileDriveRamps)->Name ("Processor/TrainerRev/DriveRamping")->Unit (benchmark::kMillisecond);
BENCHMARK (trainerRevPrepare)->Name ("Processor/TrainerRev/Prepare")->Unit (benchmark::kMillisecond);
