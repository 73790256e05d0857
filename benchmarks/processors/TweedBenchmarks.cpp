#include "PlayOneSecond.h"

namespace
{
/** One prepare of the tweed pre-amp: eight circuits set up and settled, then the 25000-sample warm-up. */
void tweedPrepare (benchmark::State& state)
{
    ferrox::test::ProcessorBench bench ("Tweed");
    for (auto _ : state)
        bench.processor().prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
}

/** The tweed pre-amp while its drive knob never rests: the tone network is recomputed every sample. */
void tweedWhileTheDriveKnobRamps (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Tweed", "normal_drive", 0.2f, 0.8f);
}
} // namespace

BENCHMARK (tweedPrepare)->Name ("Processor/Tweed/Prepare")->Unit (benchmark::kMillisecond);
BENCHMARK (tweedWhileTheDriveKnobRamps)->Name ("Processor/Tweed/DriveRamping")->Unit (benchmark::kMillisecond);
