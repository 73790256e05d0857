#pragma once

#include <support/ProcessorBench.h>

#include <cmath>
#include <vector>

namespace modulated_delay_test
{
using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

/** Where a pulse arrives in channel ch between from and to: the peak position, refined by a parabola through its neighbours. */
inline double arrival (const juce::AudioBuffer<float>& signal, int ch, int from, int to)
{
    int peak = from;
    for (int n = from; n < to; ++n)
        if (std::abs (signal.getSample (ch, n)) > std::abs (signal.getSample (ch, peak)))
            peak = n;
    const auto a = (double) signal.getSample (ch, peak - 1);
    const auto b = (double) signal.getSample (ch, peak);
    const auto c = (double) signal.getSample (ch, peak + 1);
    const auto denominator = a - 2.0 * b + c;
    return (double) peak + (denominator == 0.0 ? 0.0 : 0.5 * (a - c) / denominator);
}

/** Energy of channel ch from sample from to the end. */
inline double energyFrom (const juce::AudioBuffer<float>& signal, int ch, int from)
{
    double sum = 0.0;
    for (int n = from; n < signal.getNumSamples(); ++n)
        sum += (double) signal.getSample (ch, n) * signal.getSample (ch, n);
    return sum;
}

/** One channel of length samples: silence with pulses of height at every position listed. */
inline juce::AudioBuffer<float> pulses (int length, const std::vector<int>& positions, float height = 0.1f)
{
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    for (const auto p : positions)
        buffer.setSample (0, p, height);
    return buffer;
}

/** Seeded white noise in one channel. */
inline juce::AudioBuffer<float> noise (int length, float peak = 0.5f)
{
    juce::Random random (1234);
    juce::AudioBuffer<float> buffer (1, length);
    for (int n = 0; n < length; ++n)
        buffer.setSample (0, n, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** One channel of silence. */
inline juce::AudioBuffer<float> silence (int length)
{
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    return buffer;
}

/**
    Noise for a second, then silence, with something done to the processor
    at the block where the silence starts; returns the output from there on.
*/
template <typename AtSilence>
juce::AudioBuffer<float> tailAfter (ProcessorBench& bench, AtSilence&& atSilence)
{
    const auto blockSize = bench.getBlockSize();
    const auto noiseBlocks = (int) bench.getSampleRate() / blockSize;
    const auto input = noise (blockSize);
    const auto modulation = silence (blockSize);
    const auto quiet = silence (blockSize);

    for (int b = 0; b < noiseBlocks; ++b)
        bench.process ({ input, modulation });

    atSilence();
    juce::AudioBuffer<float> tail (2, 4 * blockSize);
    tail.clear();
    for (int b = 0; b < 4; ++b)
    {
        bench.process ({ quiet, modulation });
        const auto& out = bench.getOutput (0);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            tail.copyFrom (ch, b * blockSize, out, ch, 0, blockSize);
    }
    return tail;
}

/**
    Noise into a processor's lines, then silence: the tail that rings on is
    compared for a plain run, a switch of "delay_type" and one bypassed block
    at the start of the silence. make (type) builds the processor on its bench.
*/
template <typename Make>
void expectSwitchAndBypassClearTheLines (Make&& make, double minimumTailEnergy)
{
    for (const int type : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "delay type " << type);

        auto plain = make (type);
        const auto kept = tailAfter (*plain, [] {});

        auto switched = make (type);
        const auto afterSwitch = tailAfter (*switched, [&] { switched->setParameter ("delay_type", (float) (1 - type)); });

        auto bypassed = make (type);
        const auto blockSize = bypassed->getBlockSize();
        const auto afterBypass = tailAfter (*bypassed, [&] {
            bypassed->setBypassed (true);
            bypassed->process ({ silence (blockSize), silence (blockSize) });
            bypassed->setBypassed (false);
        });

        // Past the output filters' few samples of ringing nothing may remain.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_GT (energyFrom (kept, ch, 20), minimumTailEnergy);
            EXPECT_LT (energyFrom (afterSwitch, ch, 20), 1.0e-9);
            EXPECT_LT (energyFrom (afterBypass, ch, 20), 1.0e-9);
        }
    }
}
} // namespace modulated_delay_test
