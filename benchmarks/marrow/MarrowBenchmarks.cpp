// CPU time Marrow spends on one second of audio at a 48 kHz host rate: the
// trip to 44100 Hz and back around the LSTM network (hidden sizes 20 and
// 40), and the whole processor with a 40-unit model loaded. Each iteration
// is one second of stereo audio, so the reported time per iteration is the
// CPU time per second of audio.
//
// Step/Hidden40VsSharedKernel times Marrow's 40-unit step (exact gate
// functions, plain recurrence) beside the multi-effect's SSE kernel of the
// same size (fast gate functions) on the same weights, block after block in
// turn, and prints both per-sample times and their ratio, which holds on a
// loaded machine where the absolute figures wander.

#include <marrow/MarrowAudioProcessor.h>
#include <thrum/neural/LstmKernels.h>

#include "marrow/support/TestModels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = (int) (hostRate / blockSize);

void fillSine (juce::AudioBuffer<float>& buffer, int block)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (block * blockSize + i)));
}

/** Random weights in the network's own setter layout. */
template <typename Network>
void randomise (Network& network, int numUnits)
{
    std::mt19937 random (42);
    const auto next = [&random] { return 0.3f * (2.0f * (float) ((double) random() / 4294967296.0) - 1.0f); };
    const auto matrix = [&] (int rows, int columns)
    {
        ferrox::neural::WeightMatrix m ((size_t) rows, ferrox::neural::WeightVector ((size_t) columns));
        for (auto& r : m)
            for (auto& v : r)
                v = next();
        return m;
    };
    network.template getLayer<0>().setInputWeights (matrix (1, 4 * numUnits));
    network.template getLayer<0>().setRecurrentWeights (matrix (numUnits, 4 * numUnits));
    network.template getLayer<0>().setBias (matrix (1, 4 * numUnits)[0]);
    network.template getLayer<1>().setWeights (matrix (1, numUnits));
    network.template getLayer<1>().setBias ({ next() });
}

template <int numUnits>
void networkAtModelRate (benchmark::State& state)
{
    MarrowNetwork<1, numUnits> left, right;
    randomise (left, numUnits);
    randomise (right, numUnits);
    ferrox::ResamplingStage<ferrox::ResamplingTypes::SRCResampler<2>, 8> stage;
    stage.prepare ({ hostRate, (juce::uint32) blockSize, 2 }, 44100.0);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            fillSine (buffer, b);
            ferrox::BlockView host (buffer);
            auto internal = stage.resampleIn (host);
            left.processBlock (internal.getWritePointer (0), internal.numSamples, true);
            right.processBlock (internal.getWritePointer (1), internal.numSamples, true);
            stage.resampleOut (internal, host);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
}

void stepAgainstSharedKernel (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    juce::ScopedNoDenormals noDenormals;

    MarrowNetwork<1, 40> marrowNetwork;
    auto shared = std::make_unique<ferrox::neural::LstmModel1x40<ferrox::neural::SseBuild>>();
    randomise (marrowNetwork, 40);
    randomise (*shared, 40);
    shared->prepare (1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    double marrowSeconds = 0.0, sharedSeconds = 0.0;
    std::int64_t samples = 0;
    int block = 0;
    for (auto _ : state)
    {
        fillSine (buffer, block++);
        const auto start = Clock::now();
        marrowNetwork.processBlock (buffer.getWritePointer (0), blockSize, true);
        const auto middle = Clock::now();
        ferrox::neural::LstmKernels<ferrox::neural::SseBuild>::processBlock (*shared, buffer.getWritePointer (1), blockSize, true);
        const auto end = Clock::now();
        marrowSeconds += std::chrono::duration<double> (middle - start).count();
        sharedSeconds += std::chrono::duration<double> (end - middle).count();
        samples += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    if (samples > 0)
    {
        state.counters["marrow_ns/sample"] = 1.0e9 * marrowSeconds / (double) samples;
        state.counters["shared_ns/sample"] = 1.0e9 * sharedSeconds / (double) samples;
        state.counters["marrow/shared"] = sharedSeconds > 0.0 ? marrowSeconds / sharedSeconds : 0.0;
    }
}

void wholeProcessor (benchmark::State& state)
{
    const auto model = juce::File::createTempFile ("marrow-benchmark.json");
    marrow::test::writeDocument (marrow::test::toDocument (marrow::test::randomModel (7, 1)), model.getFullPathName().toStdString());

    MarrowAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (hostRate, blockSize);
    processor.prepareToPlay (hostRate, blockSize);
    if (processor.loadModelFile (model).failed())
        state.SkipWithError ("the model did not load");
    model.deleteFile();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            fillSine (buffer, b);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
}
} // namespace

BENCHMARK (networkAtModelRate<20>)->Name ("OneSecondAt48k/Hidden20")->Unit (benchmark::kMillisecond);
BENCHMARK (networkAtModelRate<40>)->Name ("OneSecondAt48k/Hidden40")->Unit (benchmark::kMillisecond);
BENCHMARK (wholeProcessor)->Name ("OneSecondAt48k/Processor/Hidden40")->Unit (benchmark::kMillisecond);
BENCHMARK (stepAgainstSharedKernel)->Name ("Step/Hidden40VsSharedKernel")->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
