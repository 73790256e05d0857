#include <benchmark/benchmark.h>

#include <cmath>

#include <thrum/processors/tone/TrumbleTone.h>

namespace
{
/**
    Trumble Tone while its treble knob never rests: the knob flips between two
    values every block, so every sample of every channel recomputes the
    junction. One iteration is one second of stereo audio at 48 kHz in blocks
    of 512; the mode argument picks the six-port (0) or seven-port (1) network.
*/
void trumbleToneWhileAKnobRamps (benchmark::State& state)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    TrumbleTone processor;
    processor.getVTS().getParameter ("mode")->setValueNotifyingHost ((float) state.range (0));
    processor.prepareProcessing (fs, blockSize);
    auto* treble = processor.getVTS().getParameter ("treble");

    juce::AudioBuffer<float> buffer (2, blockSize);
    double phase = 0.0;
    const auto increment = 2.0 * juce::MathConstants<double>::pi * 220.0 / fs;
    int flips = 0;

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            state.PauseTiming();
            for (int n = 0; n < blockSize; ++n, phase += increment)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, n, 0.3f * (float) std::sin (phase));
            treble->setValueNotifyingHost (++flips % 2 == 0 ? 0.2f : 0.8f);
            state.ResumeTiming();

            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
}
} // namespace

BENCHMARK (trumbleToneWhileAKnobRamps)->Name ("Processor/TrumbleTone/KnobRamping")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
