#include <thrum/dsp/IntegerDownsampler.h>
#include <thrum/dsp/IntegerUpsampler.h>
#include <thrum/dsp/LanczosResampler.h>
#include <thrum/dsp/ResamplingStage.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numChannels = 2;

/** Reports the time per host-rate sample and channel, in seconds (shown as ns). */
void setPerSampleCounter (benchmark::State& state, int samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter ((double) samplesPerIteration,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** A block of sine, made once so that its cost stays out of the timings. */
struct TestSignal
{
    explicit TestSignal (int blockSize) : source (numChannels, blockSize), block (numChannels, blockSize)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < blockSize; ++n)
                source.getWritePointer (ch)[n] = 0.5f * std::sin (0.05f * (float) n);
    }

    /** Restores the block that the previous iteration processed in place. */
    ferrox::BlockView refill() noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (source.getReadPointer (ch), source.getReadPointer (ch) + source.getNumSamples(), block.getWritePointer (ch));
        return ferrox::BlockView { block };
    }

    ferrox::SampleBuffer<float> source, block;
};

/** Host rate to internal rate and back around an empty processing step. */
void resamplingStage (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const double hostRate = 44100.0, internalRate = 48000.0;

    ferrox::ResamplingStage<ferrox::ResamplingTypes::LanczosResampler<8192, 8>> stage;
    stage.prepare ({ hostRate, (juce::uint32) blockSize, (juce::uint32) numChannels }, internalRate);

    TestSignal signal (blockSize);
    for (auto _ : state)
    {
        const auto hostView = signal.refill();
        const auto internal = stage.resampleIn (hostView);
        benchmark::DoNotOptimize (internal.getReadPointer (0));
        stage.resampleOut (internal, hostView);
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state, blockSize * numChannels);
}

/** 2x elliptic up-sampling followed by 2x down-sampling, as around an over-sampled stage. */
template <int Order>
void ellipticUpDown2x (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const double sampleRate = 48000.0;

    ferrox::IntegerUpsampler<Order> upsampler;
    upsampler.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels }, 2);
    ferrox::IntegerDownsampler<Order> downsampler;
    downsampler.prepare ({ 2.0 * sampleRate, (juce::uint32) (2 * blockSize), (juce::uint32) numChannels }, 2);

    TestSignal signal (blockSize);
    for (auto _ : state)
    {
        const auto hostView = signal.refill();
        const auto upsampled = upsampler.process (hostView);
        for (int ch = 0; ch < numChannels; ++ch)
            downsampler.process (upsampled.getReadPointer (ch), hostView.getWritePointer (ch), ch, upsampled.numSamples);
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state, blockSize * numChannels);
}
} // namespace

BENCHMARK (resamplingStage)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (ellipticUpDown2x, 4)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (ellipticUpDown2x, 8)->Arg (64)->Arg (512);
