#include <benchmark/benchmark.h>

#include <cmath>

#include <thrum/processors/drive/Vavezud.h>

namespace
{
void setPlain (BaseProcessor& processor, const char* id, float value)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/**
    One second of stereo audio at 48 kHz in 512-sample blocks through the
    Vavezud in the mode given by index (0 "Traditional", 1 "Neural"): the
    reported CPU time is the cost of playing that mode for one second.
*/
void vavezudOneSecond (benchmark::State& state)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    Vavezud processor;
    setPlain (processor, "mode", (float) state.range (0));
    setPlain (processor, "gain", 0.7f);
    processor.prepareProcessing (fs, blockSize);

    const auto numSamples = blocksPerSecond * blockSize;
    juce::AudioBuffer<float> second (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < numSamples; ++n)
            second.setSample (ch, n, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / fs + ch));

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto playSecond = [&] {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, second, ch, start, blockSize);
            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    const juce::ScopedNoDenormals noDenormals;
    playSecond();
    for (auto _ : state)
        playSecond();
}

/** One prepare at the rate given by index (Hz), 512-sample blocks: the ten networks' and the processor's warm-ups. */
void vavezudPrepare (benchmark::State& state)
{
    Vavezud processor;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
        processor.prepareProcessing ((double) state.range (0), 512);
}
} // namespace

BENCHMARK (vavezudOneSecond)->Name ("Processor/Vavezud/Traditional")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (vavezudOneSecond)->Name ("Processor/Vavezud/Neural")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (vavezudPrepare)->Name ("Processor/Vavezud/Prepare48k")->Arg (48000)->Unit (benchmark::kMillisecond);
BENCHMARK (vavezudPrepare)->Name ("Processor/Vavezud/Prepare96k")->Arg (96000)->Unit (benchmark::kMillisecond);
