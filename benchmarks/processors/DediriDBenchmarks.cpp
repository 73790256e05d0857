// Dediri D at one and four stages (the registry's run measures its default
// of two): each stage evaluates the triode network once per sample and
// channel, so four stages in stereo run eight networks per frame. And what a
// prepare costs: the resamplers and the warm-up, as long as the cathode bypass takes to settle.
#include <thrum/processors/drive/DediriD.h>

#include "PlayOneSecond.h"

namespace
{
void dediriDOneSecond (benchmark::State& state)
{
    const auto numStages = (int) state.range (0);
    const juce::ScopedNoDenormals noDenormals; // as in the plug-in's block callback
    ferrox::bench::playOneSecond (state, "Dediri D", 1, [numStages] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("dedirid_nstages", (float) (numStages - 1));
    });
}

void dediriDPrepare (benchmark::State& state)
{
    DediriD processor;
    for (auto _ : state)
        processor.prepareProcessing (ferrox::bench::hostSampleRate, ferrox::bench::hostBlockSize);
}
} // namespace

BENCHMARK (dediriDOneSecond)->Name ("Processor/Dediri D/1 Stage/1x")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (dediriDOneSecond)->Name ("Processor/Dediri D/4 Stages/1x")->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (dediriDPrepare)->Name ("Processor/Dediri D/Prepare")->Unit (benchmark::kMillisecond);
