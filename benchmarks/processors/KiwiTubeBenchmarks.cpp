#include "PlayOneSecond.h"

namespace
{
using ferrox::bench::prepareOnce;

/** The lead drive at all three stages (its default runs two; the bass drive's default is its full network), at 1x and 4x. */
void leadDriveAtThreeStages (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Rirovuzur Izuvi", (int) state.range (0), [] (auto& bench) { bench.setParameter ("n_stages", 2.0f); });
}

/** The lead tone stage while its tone knob never rests: the pot is reset every 16 samples. */
void leadToneWhileTheToneKnobRamps (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Zudirodav Tone", "tone", 0.2f, 0.8f);
}
} // namespace

BENCHMARK (leadDriveAtThreeStages)->Name ("Processor/KiwiLeadDrive/ThreeStages")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (leadToneWhileTheToneKnobRamps)->Name ("Processor/KiwiLeadTone/ToneRamping")->Unit (benchmark::kMillisecond);
// One prepare of each drive: every stage's set-up and settling, then the noise warm-up.
BENCHMARK_CAPTURE (prepareOnce, bass, "Zode Vuzi Duzur")->Name ("Processor/KiwiBassDrive/Prepare")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (prepareOnce, lead, "Rirovuzur Izuvi")->Name ("Processor/KiwiLeadDrive/Prepare")->Unit (benchmark::kMillisecond);
