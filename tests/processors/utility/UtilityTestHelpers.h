/*
 * Feeds sines through a processor and measures the gain that comes out. steadySineGain takes it
 * from the settled output of a callback, magnitudeAt from an impulse response, so the two figures
 * can be compared. setPlain sets up parameters beforehand, in their own units.
 */
#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <cmath>
#include <complex>
#include <vector>

namespace utility_test
{
inline void setPlain (BaseProcessor& processor, const juce::String& id, float plainValue)
{
    auto* param = processor.getVTS().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline void fillSine (juce::AudioBuffer<float>& buffer, double freqHz, double sampleRate, int startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (ch, n, (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * (startSample + n) / sampleRate));
}

/** Runs a unit sine through processAudio for a second and returns the peak of channel 0 over the last tenth. */
template <typename ProcessFn>
float steadySineGain (double freqHz, double sampleRate, int blockSize, ProcessFn&& process)
{
    juce::AudioBuffer<float> buffer (1, blockSize);
    // At 48000 Hz and 512 samples this gives 93 whole blocks, and the last 9 (b from 84) are
    // measured. With fewer than ten blocks none is, and the result is 0.
    const auto numBlocks = (int) sampleRate / blockSize;
    float peak = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The start sample keeps the phase running across blocks; restarting each at 0 would add
        // clicks to the peak.
        fillSine (buffer, freqHz, sampleRate, b * blockSize);
        process (buffer);
        if (b >= numBlocks - numBlocks / 10)
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
    }
    return peak;
}

/** |sum h[n] e^(-j w n)| at one frequency. */
inline double magnitudeAt (const std::vector<float>& impulseResponse, double freqHz, double sampleRate)
{
    std::complex<double> sum;
    const auto w = juce::MathConstants<double>::twoPi * freqHz / sampleRate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);
    return std::abs (sum);
}
} // namespace utility_test
