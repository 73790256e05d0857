// CPU time Marrow spends on one second of audio at a 48 kHz host rate: the
// trip to 44100 Hz and back around the LSTM network (hidden sizes 20 and
// 40), and the whole processor with a 40-unit model loaded. Each iteration
// is one second of stereo audio, so the reported time per iteration is the
// CPU time per second of audio.

#include <marrow/MarrowAudioProcessor.h>

#include "marrow/support/TestModels.h"

#include <benchmark/benchmark.h>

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

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
