#include <benchmark/benchmark.h>

#include <cmath>

#include <thrum/processors/drive/Flapjack.h>
#include <thrum/processors/drive/KingOfToneDrive.h>
#include <thrum/processors/drive/MXRDistortion.h>
#include <thrum/processors/drive/MouseDrive.h>
#include <thrum/processors/drive/TrumbleDrive.h>
#include <thrum/processors/drive/TubeScreamer.h>
#include <thrum/processors/tone/KiwiBassTone.h>
#include <thrum/processors/tone/TrumbleTone.h>
#include <thrum/processors/tone/TubeScreamerTone.h>
#include <thrum/processors/drive/ZenDrive.h>

namespace
{
/**
    The whole processor as the graph runs it: stereo blocks of 512 samples at
    48 kHz times the oversampling factor, default parameters. One iteration is
    one second of host audio, so the reported CPU time is the cost of one
    second of playing the model at that factor.
*/
template <typename Processor>
void processOneSecond (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    const auto fs = 48000.0 * factor;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    Processor processor;
    processor.prepareProcessing (fs, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    double phase = 0.0;
    const auto increment = 2.0 * juce::MathConstants<double>::pi * 220.0 / fs;

    // Settle warm-ups and parameter ramps before timing.
    for (int block = 0; block < blocksPerSecond; ++block)
        processor.processAudioBlock (buffer);

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            state.PauseTiming();
            for (int n = 0; n < blockSize; ++n, phase += increment)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, n, 0.3f * (float) std::sin (phase));
            state.ResumeTiming();

            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
}
} // namespace

#define FERROX_DRIVE_PROCESSOR_BENCHMARK(Type) \
    BENCHMARK (processOneSecond<Type>)->Name ("Processor/" #Type)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)

FERROX_DRIVE_PROCESSOR_BENCHMARK (TubeScreamer);
FERROX_DRIVE_PROCESSOR_BENCHMARK (TubeScreamerTone);
FERROX_DRIVE_PROCESSOR_BENCHMARK (MXRDistortion);
FERROX_DRIVE_PROCESSOR_BENCHMARK (KingOfToneDrive);
FERROX_DRIVE_PROCESSOR_BENCHMARK (ZenDrive);
FERROX_DRIVE_PROCESSOR_BENCHMARK (MouseDrive);
FERROX_DRIVE_PROCESSOR_BENCHMARK (Flapjack);
FERROX_DRIVE_PROCESSOR_BENCHMARK (TrumbleDrive);
FERROX_DRIVE_PROCESSOR_BENCHMARK (TrumbleTone);
FERROX_DRIVE_PROCESSOR_BENCHMARK (KiwiBassTone);
