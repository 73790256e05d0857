/*
 * Times bare drive and tone circuits, each on a single channel without the processor class around
 * it. Each benchmark function passes its circuit type and two lambdas to runOneSecond: one readies
 * the circuit for a sample rate, the other turns one input sample into one output sample. The
 * lambdas absorb the differences between the circuits' interfaces, so the signal and the timed
 * loop are shared. The registrations at the end supply the oversampling factor that runOneSecond
 * reads.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <thrum/processors/drive/FlapjackWDF.h>
#include <thrum/processors/drive/KingOfToneOverdrive.h>
#include <thrum/processors/drive/MXRDistWDF.h>
#include <thrum/processors/drive/MouseDriveWDF.h>
#include <thrum/processors/tone/TubeScreamerToneWDF.h>
#include <thrum/processors/drive/TubeScreamerWDF.h>
#include <thrum/processors/drive/ZenDriveWDF.h>

using namespace ferrox::drive;
using namespace ferrox::tone;

namespace
{
/**
    One second of a guitar-level tone at the given oversampling factor, sample by sample through the
    circuit's process() (a walk of its tree: for the Tube Screamer the path of a control ramp, its
    blocks at rest are measured as TubeScreamerCircuit); one iteration = one second of audio at 48 kHz.
*/
template <typename Circuit, typename Prepare, typename Process>
void runOneSecond (benchmark::State& state, Prepare&& prepare, Process&& process)
{
    const auto factor = (int) state.range (0);
    // The buffer grows with the rate, so its length stays one second: factor 4 gives 192000 Hz and
    // 192000 samples, and the 220 Hz sine still completes 220 cycles.
    const auto fs = 48000.0 * factor;
    std::vector<float> block ((size_t) fs);
    for (size_t n = 0; n < block.size(); ++n)
        block[n] = 0.3f * std::sin (2.0f * 3.14159265f * 220.0f * (float) n / (float) fs);

    // Construction and preparation stay outside the timed loop, so only the per-sample work is
    // counted.
    Circuit circuit;
    prepare (circuit, fs);
    for (auto _ : state)
    {
        for (auto& x : block)
            x = process (circuit, x);
        // Together these two calls make the written samples count as used, so the optimiser cannot
        // discard the loop's stores.
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
}

void TubeScreamer (benchmark::State& s)
{
    runOneSecond<TubeScreamerWDF> (s, [] (auto& c, double fs) { c.prepare ((float) fs); c.setDiodeParameters (2.52e-9f, 1.0f); },
                                   [] (auto& c, float x) { return c.process (x); });
}
void TSTone (benchmark::State& s)
{
    runOneSecond<TubeScreamerToneWDF> (s, [] (auto& c, double fs) { c.prepare ((float) fs); }, [] (auto& c, float x) { return c.process (x); });
}
void DistortionPlus (benchmark::State& s)
{
    runOneSecond<MXRDistWDF> (s, [] (auto& c, double fs) { c.prepare ((float) fs); }, [] (auto& c, float x) { return c.process (x); });
}
void ToneKingOverdrive (benchmark::State& s)
{
    runOneSecond<KingOfToneOverdrive> (s, [] (auto& c, double fs) { c.prepare ((float) fs); }, [] (auto& c, float x) { return c.process (x); });
}
void YenDrive (benchmark::State& s)
{
    runOneSecond<ZenDriveWDF> (s, [] (auto& c, double fs) { c.prepare (fs); }, [] (auto& c, float x) { return c.process (x); });
}
void MouseDrive (benchmark::State& s)
{
    runOneSecond<MouseDriveWDF> (s, [] (auto& c, double fs) { c.prepare ((float) fs); c.setDistortionResistance (23730.0f); },
                                 [] (auto& c, float x) { return c.process (x); });
}
// The parameters are set once, after prepare, and stay fixed for the whole run.
void Flapjack (benchmark::State& s)
{
    runOneSecond<FlapjackWDF> (s, [] (auto& c, double fs) { c.prepare (fs); c.setParameters (0.0625f, 0.5f, 100.0f); },
                               [] (auto& c, float x) { return c.process (x, 1); });
}
} // namespace

// With no Name given, the function's own name appears in the report, as in TubeScreamer/4, so
// renaming a function also changes what a benchmark filter must match.
BENCHMARK (TubeScreamer)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (TSTone)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (DistortionPlus)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (ToneKingOverdrive)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (YenDrive)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (MouseDrive)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (Flapjack)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);
