/*
 * Compares the cost of running one clipping circuit, two in turn, and two together through the
 * pair routine. The layout is a template argument, so each variant is its own instantiation and
 * the choice adds no branch to the timed loop. The input tones are computed once up front, then
 * copied block by block into work buffers that the circuits overwrite. Circuit state carries on
 * from one iteration to the next.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <thrum/processors/drive/DiodeCircuitPair.h>
#include <thrum/processors/drive/TubeScreamerWDF.h>

using ferrox::drive::TubeScreamerWDF;

namespace
{
enum class Layout
{
    mono,
    channelAfterChannel,
    sideBySide
};

/**
    One iteration is one second of audio at 48 kHz through the clipping circuit, in 512-sample
    blocks, the controls at rest, as the processor runs it: one channel, or both channels one
    after the other (each circuit's own processBlock) or side by side.
*/
template <Layout layout>
void tubeScreamerCircuit (benchmark::State& state)
{
    constexpr int fs = 48000;
    constexpr int blockSize = 512;
    std::array<std::vector<float>, 2> channels;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        channels[ch].resize ((size_t) fs);
        // 220 Hz on the left and 330 Hz on the right, so the two circuits solve different signals.
        for (size_t n = 0; n < (size_t) fs; ++n)
            channels[ch][n] = 0.3f * std::sin (2.0f * 3.14159265f * (220.0f + 110.0f * (float) ch) * (float) n / (float) fs);
    }

    std::array<std::array<float, blockSize>, 2> work {};
    std::array<TubeScreamerWDF, 2> circuits;
    for (auto& circuit : circuits)
    {
        circuit.prepare ((float) fs);
        // The first argument is the curve (10^x - 1) / 9, which runs from 0 to 1, taken at x =
        // 0.5: about 0.24.
        circuit.resetControls ((std::pow (10.0f, 0.5f) - 1.0f) / 9.0f, 1.0f, TubeScreamerWDF::diodeSaturationCurrent (0));
    }

    for (auto _ : state)
    {
        for (int start = 0; start < fs; start += blockSize)
        {
            // 93 full blocks cover 47616 samples, leaving 384 for the last one, so an iteration is
            // exactly 48000 samples.
            const auto numSamples = std::min (blockSize, fs - start);
            std::copy_n (channels[0].data() + start, numSamples, work[0].data());
            // Copied in the mono layout too, which keeps the copying cost equal across the three
            // results.
            std::copy_n (channels[1].data() + start, numSamples, work[1].data());
            auto* left = work[0].data();
            auto* right = work[1].data();
            if constexpr (layout == Layout::sideBySide)
            {
                ferrox::drive::processPairSideBySide (circuits[0], circuits[1], left, right, numSamples);
            }
            else
            {
                circuits[0].processBlock (left, numSamples);
                if constexpr (layout == Layout::channelAfterChannel)
                    circuits[1].processBlock (right, numSamples);
            }
        }
        benchmark::DoNotOptimize (work[0].data());
        benchmark::DoNotOptimize (work[1].data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK_TEMPLATE (tubeScreamerCircuit, Layout::mono)->Name ("TubeScreamerCircuit/Mono")->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (tubeScreamerCircuit, Layout::channelAfterChannel)->Name ("TubeScreamerStereo/ChannelAfterChannel")->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (tubeScreamerCircuit, Layout::sideBySide)->Name ("TubeScreamerStereo/SideBySide")->Unit (benchmark::kMillisecond);
