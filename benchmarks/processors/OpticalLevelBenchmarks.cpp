// The opto-coupled overdrive and the optical envelope detector beyond the
// registry-wide run (which feeds every port at default settings): the
// overdrive on its own cell rather than a Level cable, at the settings that
// drive the diode solve hardest, the cost of its warm-up, and the detector at
// the ends of its level skew. One iteration is one second of stereo audio at
// 48 kHz in blocks of 512, unless the name says otherwise.
#include <thrum/processors/drive/OpScream.h>

#include "PlayOneSecond.h"

namespace
{
/** VU Rurudo with its cell following the input (no Level cable), distortion and voice from the arguments in percent. */
void OpScreamOwnCell (benchmark::State& state)
{
    const auto distortion = (float) state.range (0) / 100.0f;
    const auto voice = (float) state.range (1) / 100.0f;
    ferrox::bench::playOneSecond (state, "VU Rurudo", 1, [=] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("distortion", distortion);
        bench.setParameter ("voice", voice);
        bench.setInputConnected (1, false);
    });
}

/** One prepare of VU Rurudo at 48 kHz, 512-sample blocks: mostly its 4000-sample warm-up on both channels. */
void OpScreamPrepare (benchmark::State& state)
{
    OP_Scream processor;
    for (auto _ : state)
    {
        processor.prepare (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
        benchmark::DoNotOptimize (processor.getStage (0).Vd);
    }
}

/** Opto Detector with its skew in percent from the argument: the cell's Newton solve works hardest at the ends. */
void OptoDetectorSkew (benchmark::State& state)
{
    const auto skew = (float) state.range (0) / 100.0f;
    ferrox::bench::playOneSecond (state, "Opto Detector", 1, [=] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("skew", skew);
        bench.setParameter ("attack", 1.0f);
    });
}
} // namespace

BENCHMARK (OpScreamOwnCell)->Name ("Processor/VU Rurudo/own cell")->Args ({ 50, 50 })->Args ({ 100, 100 })->Args ({ 0, 0 })->Unit (benchmark::kMillisecond);
BENCHMARK (OpScreamPrepare)->Name ("Processor/VU Rurudo/prepare")->Unit (benchmark::kMillisecond);
BENCHMARK (OptoDetectorSkew)->Name ("Processor/Opto Detector/skew")->Arg (-100)->Arg (100)->Unit (benchmark::kMillisecond);
