#include "PlayOneSecond.h"

#include <thrum/processors/modulation/ScannerVibratoWDF.h>

#include <vector>

namespace
{
/**
    One second of one channel at 48 kHz through the bare scanner line: 49
    adaptors a sample, the costly part of the Scanner Vibrato.
*/
void ScannerLineOneSecond (benchmark::State& state)
{
    ScannerVibratoWDF line;
    line.prepare (48000.0f);
    std::vector<float> input (48000);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 0.3f * std::sin (0.0288f * (float) n);
    std::vector<std::vector<float>> taps (ScannerVibratoWDF::numTaps, std::vector<float> (input.size()));
    std::array<float*, ScannerVibratoWDF::numTaps> pointers {};
    for (size_t j = 0; j < taps.size(); ++j)
        pointers[j] = taps[j].data();

    const auto mode = (int) state.range (0);
    for (auto _ : state)
    {
        line.process (input.data(), mode, pointers.data(), (int) input.size());
        benchmark::DoNotOptimize (taps[0].data());
    }
}

/** Scanner Vibrato, stereo host audio at 48 kHz: mode (0 V1, 3 C1) and the stereo switch. */
void ScannerVibratoOneSecond (benchmark::State& state)
{
    const auto mode = (float) state.range (0);
    const auto stereo = (float) state.range (1);
    ferrox::bench::playOneSecond (state, "Scanner Vibrato", 1, [=] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("mode", mode);
        bench.setParameter ("stereo", stereo);
    });
}

/** Rotary at 1x and 4x: the all-pass chain grows with the square root of the rate. */
void RotaryOneSecond (benchmark::State& state)
{
    ferrox::bench::playOneSecond (state, "Rotary", (int) state.range (0), [] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("depth", 1.0f);
    });
}

/**
    Panner with the modulation on (the pan law recomputed every sample) for
    each law; the default state, depth 0, is the registry benchmark's.
*/
void PannerModulatedOneSecond (benchmark::State& state)
{
    const auto law = (float) state.range (0);
    ferrox::bench::playOneSecond (state, "Panner", 1, [law] (ferrox::test::ProcessorBench& bench) {
        bench.setParameter ("pan_mode", law);
        bench.setParameter ("mod_depth", 1.0f);
    });
}
} // namespace

BENCHMARK (ScannerLineOneSecond)->Name ("Dsp/ScannerLine/Mode")->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);
BENCHMARK (ScannerVibratoOneSecond)->Name ("Processor/ScannerVibrato/ModeAndStereo")->ArgsProduct ({ { 0, 3 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (RotaryOneSecond)->Name ("Processor/Rotary/Factor")->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (PannerModulatedOneSecond)->Name ("Processor/Panner/ModulatedLaw")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
