/*
 * Times a wave digital model of a diode clipper per sample, in float and in double. The source and
 * the capacitor are the leaves of a parallel adaptor, and the diode pair sits at the root; waves
 * travel up to it and back down for every sample. The capacitor carries the state from sample to
 * sample, so it is prepared with the sample rate before the loop.
 */
#include <benchmark/benchmark.h>
#include <cmath>
#include <thrum/dsp/WDF.h>
#include <vector>

using namespace ferrox::wdft;

namespace
{
/** Resistor-capacitor low-pass into an antiparallel diode pair: the classic clipper. */
template <typename T>
struct DiodeClipper
{
    ResistiveVoltageSourceT<T> source { (T) 4700 };
    CapacitorT<T> capacitor { (T) 47.0e-9 };
    WDFParallelT<T, decltype (source), decltype (capacitor)> parallel { source, capacitor };
    DiodePairT<T, decltype (parallel)> diodes { parallel, (T) 2.52e-9, (T) 0.02585, (T) 1.75 };

    inline T processSample (T x) noexcept
    {
        source.setVoltage (x);
        // The order is fixed: the adaptor's wave must reach the diodes before they reflect, and
        // their answer must come back down before the capacitor voltage is read.
        parallel.reflected();
        diodes.incident (parallel.wdf.b);
        diodes.reflected();
        parallel.incident (diodes.wdf.b);
        return voltage (capacitor);
    }
};

template <typename T>
void diodeClipper (benchmark::State& state)
{
    constexpr int blockSize = 512;
    DiodeClipper<T> clipper;
    clipper.capacitor.prepare ((T) 48000);

    std::vector<T> input (blockSize), output (blockSize);
    for (int n = 0; n < blockSize; ++n)
        input[(size_t) n] = (T) (5.0 * std::sin (2.0 * 3.14159265358979 * 220.0 * n / 48000.0));

    for (auto _ : state)
    {
        for (size_t n = 0; n < (size_t) blockSize; ++n)
            output[n] = clipper.processSample (input[n]);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    // Shown as seconds per sample, with an SI prefix ("n" for nanoseconds).
    state.counters["time_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_TEMPLATE (diodeClipper, float);
BENCHMARK_TEMPLATE (diodeClipper, double);
