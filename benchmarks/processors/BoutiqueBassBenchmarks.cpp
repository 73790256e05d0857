#include "PlayOneSecond.h"

#include <thrum/neural/CpuFeatures.h>
#include <thrum/processors/drive/BoutiqueBass.h>

namespace
{
/** Puts both networks on one build; the bench's prepare that follows loads the weights into it. */
void useBuild (ferrox::test::ProcessorBench& bench, bool avx)
{
    auto& amp = bench.processorAs<BoutiqueBass>();
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& network = amp.getModel (ch).model;
        if (avx)
            network.useAvxBuild();
        else
            network.useSseBuild();
    }
}

/**
    One second of stereo audio at 48 kHz in 512-sample blocks through
    Vezuvoze Rude (its networks 2x oversampled, at their 96 kHz training
    rate), on the SSE build (argument 0) or the AVX build (argument 1) of
    both networks: the reported CPU time is the cost of one second.
*/
void boutiqueBassOneSecond (benchmark::State& state)
{
    const bool avx = state.range (0) != 0;
    if (avx && ! ferrox::neural::CpuFeatures::ofThisProcessor().choosesAvxBuild())
    {
        state.SkipWithError ("no AVX and FMA3 on this processor");
        return;
    }

    ferrox::bench::playOneSecond (state, "Vezuvoze Rude", 1, [avx] (ferrox::test::ProcessorBench& bench) { useBuild (bench, avx); });
}

/** The networks' resampling path: at 50 kHz nothing is oversampled and each network resamples to its 96 kHz training rate and back. */
void boutiqueBassOneSecondAt50k (benchmark::State& state)
{
    ferrox::bench::playOneSecondAt (state, "Vezuvoze Rude", 50000.0, ferrox::bench::hostBlockSize, [] (auto&) {});
}
} // namespace

BENCHMARK (boutiqueBassOneSecond)->Name ("Processor/Vezuvoze Rude/SSE")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (boutiqueBassOneSecond)->Name ("Processor/Vezuvoze Rude/AVX")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (boutiqueBassOneSecondAt50k)->Name ("Processor/Vezuvoze Rude/1x at 50 kHz")->Unit (benchmark::kMillisecond);
