#include "PlayOneSecond.h"

namespace
{
/** The preamp while its bass knob never rests: each channel's tone-stack junction is recomputed every sample. */
void preampWhileTheBassKnobRamps (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Reroriz Uva", "bass", 0.2f, 0.8f);
}

/** The fuzz while its color knob never rests: the stage's junction is recomputed every sample. */
void fuzzWhileTheColorKnobRamps (benchmark::State& state)
{
    ferrox::bench::playOneSecondRamping (state, "Derivuv Ovud", "color", 0.2f, 0.8f);
}

/** One prepare: every stage's set-up and settling, then the silent warm-up through the whole chain. */
void tubePrepare (benchmark::State& state, const char* storeName)
{
    ferrox::test::ProcessorBench bench (storeName);
    for (auto _ : state)
        bench.processor().prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
}
} // namespace

BENCHMARK (preampWhileTheBassKnobRamps)->Name ("Processor/SwingerPreamp/BassRamping")->Unit (benchmark::kMillisecond);
BENCHMARK (fuzzWhileTheColorKnobRamps)->Name ("Processor/StingerFuzz/ColorRamping")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (tubePrepare, preamp, "Reroriz Uva")->Name ("Processor/SwingerPreamp/Prepare")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (tubePrepare, fuzz, "Derivuv Ovud")->Name ("Processor/StingerFuzz/Prepare")->Unit (benchmark::kMillisecond);
