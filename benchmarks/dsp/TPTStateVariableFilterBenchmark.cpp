// Cost of the four-lane state-variable filter step, reported per sample frame
// (four filters processed at once) in the "per_sample" counter.
#include <thrum/dsp/TPTStateVariableFilter.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Batch = xsimd::batch<float, xsimd::sse2>;

void fourLaneStateVariableFilter (benchmark::State& state)
{
    const auto numSamples = (int) state.range (0);
    constexpr int numChannels = 2;

    ferrox::TPTStateVariableFilter<Batch> filter;
    // load_aligned needs 16-byte alignment for a 128-bit batch, which a plain float array does not
    // promise. Each lane gets its own cutoff, from 200 Hz to 12.8 kHz.
    alignas (16) const float cutoffs[4] = { 200.0f, 800.0f, 3200.0f, 12800.0f };
    filter.cutoffFrequency = Batch::load_aligned (cutoffs);
    filter.k = Batch (1.0f);
    filter.prepare ({ 48000.0, (juce::uint32) numSamples, (juce::uint32) numChannels });

    std::vector<std::vector<Batch>> buffer ((size_t) numChannels, std::vector<Batch> ((size_t) numSamples));
    for (auto& channel : buffer)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] = Batch ((float) (n % 17) / 17.0f - 0.5f);

    for (auto _ : state)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = buffer[(size_t) ch].data();
            // The low-pass output overwrites its input, so the next iteration filters this result,
            // with the filter state of each channel carried on.
            for (int n = 0; n < numSamples; ++n)
                data[n] = filter.processSample (ch, data[n]).lowpass;
        }
        benchmark::DoNotOptimize (buffer[0].data());
        benchmark::ClobberMemory();
    }

    // The count is in frames: an argument of 64 gives 64 x 2 = 128 per iteration. The rate flag
    // scales it by the iterations and the invert flag turns it into seconds per frame; one lane's
    // share is a quarter of that.
    state.counters["per_sample"] = benchmark::Counter ((double) numSamples * numChannels,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK (fourLaneStateVariableFilter)->Arg (64)->Arg (512)->Arg (4096);
} // namespace
