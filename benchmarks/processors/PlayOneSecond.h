#pragma once

#include <benchmark/benchmark.h>

#include <thrum/graph/BaseProcessor.h>

#include <cmath>

namespace ferrox::bench
{
/**
    Times one second of stereo audio at 48 kHz in 512-sample blocks through a
    prepared processor's block routine: the reported CPU time is the cost of
    playing it for one second. The 220 Hz tone is made before timing, and one
    untimed second settles ramps and builds tables first.
*/
inline void playOneSecond (benchmark::State& state, BaseProcessor& processor)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    const auto blocksPerSecond = (int) std::ceil (fs / blockSize);
    processor.prepareProcessing (fs, blockSize);

    const auto numSamples = blocksPerSecond * blockSize;
    juce::AudioBuffer<float> second (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < numSamples; ++n)
            second.setSample (ch, n, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / fs + ch));

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto play = [&] {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, second, ch, start, blockSize);
            processor.processAudioBlock (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    // As in the plug-in's block callback: filter tails decay into denormals otherwise.
    const juce::ScopedNoDenormals noDenormals;
    play();
    for (auto _ : state)
        play();
}

/** Sets a parameter to a plain (unnormalised) value. */
inline void setPlainValue (BaseProcessor& processor, const char* id, float value)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace ferrox::bench
