#include "PlayOneSecond.h"

namespace
{
// The default states (Muff Drive with two stages, Muff Clipper in high
// quality, Muff Tone at rest) are measured by the registry benchmark; these
// are the other modes.

void muffDriveFourStages (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Muff Drive", 1, [&] (auto& bench) {
        bench.setParameter ("n_stages", 3.0f);
        bench.setParameter ("high_q", state.range (0) != 0 ? 1.0f : 0.0f);
    });
}

void muffClipperNormalQuality (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Muff Clipper", 1, [] (auto& bench) { bench.setParameter ("high_q", 0.0f); });
}

/** Muff Tone while its tone control ramps: one design per sample. */
void muffToneRamping (benchmark::State& state) { ferrox::bench::playOneSecondRamping (state, "Muff Tone", "tone", 0.2f, 0.8f); }
} // namespace

BENCHMARK (muffDriveFourStages)->Name ("Processor/Muff Drive/4 stages")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (muffDriveFourStages)->Name ("Processor/Muff Drive/4 stages, high quality")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (muffClipperNormalQuality)->Name ("Processor/Muff Clipper/normal quality")->Unit (benchmark::kMillisecond);
BENCHMARK (muffToneRamping)->Name ("Processor/Muff Tone/tone ramping")->Unit (benchmark::kMillisecond);
