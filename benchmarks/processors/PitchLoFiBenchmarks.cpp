// What the registry's run leaves out: the Poly Octave at 8x (88 complex
// filters per channel and sample at 384 kHz) with every voice on, and the
// Krusher reducing the rate to 8 kHz with its anti-alias filters on.
#include "PlayOneSecond.h"

namespace
{
void polyOctaveOneSecond (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals; // as in the plug-in's block callback
    ferrox::bench::playOneSecond (state, "Poly Octave", (int) state.range (0), [] (ferrox::test::ProcessorBench& bench) {
        for (const auto* id : { "down_octave", "up_octave", "up2_octave" })
            bench.setParameter (id, 1.0f);
    });
}

void krusherOneSecond (benchmark::State& state)
{
    const auto antialias = state.range (0) != 0;
    const juce::ScopedNoDenormals noDenormals;
    ferrox::bench::playOneSecond (state, "Krusher", 1, [antialias] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("sample_rate", 8000.0f);
        bench.setParameter ("bit_depth", 6.0f);
        bench.setParameter ("antialias", antialias ? 1.0f : 0.0f);
    });
}
} // namespace

BENCHMARK (polyOctaveOneSecond)->Name ("Processor/Poly Octave/AllVoices/1x")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (polyOctaveOneSecond)->Name ("Processor/Poly Octave/AllVoices/8x")->Arg (8)->Unit (benchmark::kMillisecond);
BENCHMARK (krusherOneSecond)->Name ("Processor/Krusher/8kHz")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (krusherOneSecond)->Name ("Processor/Krusher/8kHz/AntiAlias")->Arg (1)->Unit (benchmark::kMillisecond);
