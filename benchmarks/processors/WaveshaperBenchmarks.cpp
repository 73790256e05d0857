#include "PlayOneSecond.h"

#include <thrum/processors/drive/Waveshaper.h>

namespace
{
/** One second of stereo audio at 48 kHz through the Waveshaper with the shape given by index, at 12 dB of drive. */
void waveshaperOneSecond (benchmark::State& state)
{
    Waveshaper processor;
    ferrox::bench::setPlainValue (processor, "shape", (float) state.range (0));
    ferrox::bench::setPlainValue (processor, "drive", 12.0f);
    ferrox::bench::playOneSecond (state, processor);
}
} // namespace

// A cheap curve ("Hard"), a table curve ("Fuzz Center") and an antiderivative folder ("West Coast Fold").
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/Hard")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/FuzzCenter")->Arg (26)->Unit (benchmark::kMillisecond);
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/WestCoastFold")->Arg (15)->Unit (benchmark::kMillisecond);
