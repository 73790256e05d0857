#include "PlayOneSecond.h"

namespace
{
using ferrox::bench::prepareOnce;

/** The power amp with its presence leg switched in (the default leaves it open), at 1x and 4x. */
void powerAmpWithPresence (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "DM Amp", (int) state.range (0), [] (auto& bench) { bench.setParameter ("prescence", 1.0f); });
}

/** The tube tremolo at full depth and rate, its own LFO driving the gain (the modulation input left open). */
void tremoloOnItsOwnLfo (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Zudirodav Trem.", (int) state.range (0), [] (auto& bench) {
        bench.setInputConnected (1, false);
        bench.setParameter ("rate", 1.0f);
        bench.setParameter ("depth", 1.0f);
    });
}
} // namespace

BENCHMARK (powerAmpWithPresence)->Name ("Processor/DunmoreAmp/Presence")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (tremoloOnItsOwnLfo)->Name ("Processor/KiwiLeadTremolo/OwnLfo")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
// One prepare: the circuits' set-up and settling, the filter designs, then the warm-up.
BENCHMARK_CAPTURE (prepareOnce, powerAmp, "DM Amp")->Name ("Processor/DunmoreAmp/Prepare")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (prepareOnce, tremolo, "Zudirodav Trem.")->Name ("Processor/KiwiLeadTremolo/Prepare")->Unit (benchmark::kMillisecond);
