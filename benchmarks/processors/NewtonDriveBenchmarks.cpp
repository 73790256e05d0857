#include <benchmark/benchmark.h>

#include <cmath>

#include <thrum/processors/drive/RangeBooster.h>
#include <thrum/processors/drive/RariveDevar.h>
#include <thrum/processors/drive/Warp.h>

namespace
{
/**
    One second of stereo audio at 48 kHz in 512-sample blocks through a drive
    whose per-sample Newton solve dominates its cost, with "High Quality" set
    by the benchmark's argument where the processor has the option.
*/
template <typename Processor>
void newtonDriveOneSecond (benchmark::State& state)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    Processor processor;
    if (auto* highQuality = processor.getVTS().getParameter ("high_q"))
        highQuality->setValueNotifyingHost (state.range (0) != 0 ? 1.0f : 0.0f);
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
    playSecond(); // the first block's ramps settle
    for (auto _ : state)
        playSecond();
}
} // namespace

BENCHMARK (newtonDriveOneSecond<RangeBooster>)->Name ("Processor/Range Booster/HighQualityOff")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (newtonDriveOneSecond<RangeBooster>)->Name ("Processor/Range Booster/HighQualityOn")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (newtonDriveOneSecond<RariveDevar>)->Name ("Processor/Rarive Devar/HighQualityOff")->Arg (0)->Unit (benchmark::kMillisecond);
BENCHMARK (newtonDriveOneSecond<RariveDevar>)->Name ("Processor/Rarive Devar/HighQualityOn")->Arg (1)->Unit (benchmark::kMillisecond);
// Warp has no "High Quality" option: its four Newton steps per sample are
// fixed.
BENCHMARK (newtonDriveOneSecond<Warp>)->Name ("Processor/Warp")->Arg (0)->Unit (benchmark::kMillisecond);
