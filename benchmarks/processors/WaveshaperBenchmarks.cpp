#include <benchmark/benchmark.h>

#include <cmath>

#include <thrum/processors/drive/Waveshaper.h>

namespace
{
/**
    One second of stereo audio at 48 kHz in 512-sample blocks through the
    Waveshaper with the shape given by index: the reported CPU time is the cost
    of playing that shape for one second.
*/
void waveshaperOneSecond (benchmark::State& state)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);

    Waveshaper processor;
    auto* shape = processor.getVTS().getParameter ("shape");
    shape->setValueNotifyingHost (shape->convertTo0to1 ((float) state.range (0)));
    auto* drive = processor.getVTS().getParameter ("drive");
    drive->setValueNotifyingHost (drive->convertTo0to1 (12.0f));
    processor.prepareProcessing (fs, blockSize);

    // One second of a 220 Hz tone, made before timing; each block copies its share in.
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

    // As in the plug-in's block callback: the DC blockers' tails decay into denormals otherwise.
    const juce::ScopedNoDenormals noDenormals;
    playSecond(); // builds the shape's tables and settles the drive ramp
    for (auto _ : state)
        playSecond();
}
} // namespace

// A cheap curve ("Hard"), a table curve ("Fuzz Center") and an antiderivative folder ("West Coast Fold").
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/Hard")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/FuzzCenter")->Arg (26)->Unit (benchmark::kMillisecond);
BENCHMARK (waveshaperOneSecond)->Name ("Processor/Waveshaper/WestCoastFold")->Arg (15)->Unit (benchmark::kMillisecond);
