#include "PlayOneSecond.h"

#include <thrum/processors/drive/PandoraDrive.h>

namespace
{
/**
    Dedozid Ozore, one second of stereo audio at 48 kHz in 512-sample blocks,
    in the states the registry's default run (every port fed, so a Level
    cable in place of the cell) does not reach: its own cell, and its own cell
    in "Forbidden Mode".
*/
void pandoraDriveOwnCell (benchmark::State& state)
{
    const auto forbidden = state.range (0) != 0;
    ferrox::bench::playOneSecond (state, "Dedozid Ozore", 1, [forbidden] (ferrox::test::ProcessorBench& bench) {
        bench.setInputConnected (Pandora_Drive::levelPort, false);
        bench.setParameter ("forbidden", forbidden ? 1.0f : 0.0f);
    });
}

/** The low cut moving every block: a tangent per sample while it ramps. */
void pandoraDriveLowCutRamping (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Dedozid Ozore", "low_cut", 40.0f, 400.0f);
}

/** One prepare, whose warm-up runs 4000 samples of silence through both channels. */
void pandoraDrivePrepare (benchmark::State& state)
{
    Pandora_Drive drive;
    for (auto _ : state)
    {
        drive.prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
        benchmark::DoNotOptimize (drive.getCircuit (0).s5);
    }
}
} // namespace

BENCHMARK (pandoraDriveOwnCell)->Name ("Processor/Dedozid Ozore/OwnCell")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (pandoraDriveOwnCell)->Name ("Processor/Dedozid Ozore/OwnCellForbidden")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (pandoraDriveLowCutRamping)->Name ("Processor/Dedozid Ozore/LowCutRamping")->Unit (benchmark::kMillisecond);
BENCHMARK (pandoraDrivePrepare)->Name ("Processor/Dedozid Ozore/Prepare")->Unit (benchmark::kMillisecond);
