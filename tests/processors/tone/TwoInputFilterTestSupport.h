#pragma once

#include <support/ProcessorBench.h>

#include <Eigen/Dense>

#include <cmath>

namespace ferrox::test
{
/** numChannels channels of one constant value. */
inline juce::AudioBuffer<float> constantSignal (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (signal.getWritePointer (ch), value, numSamples);
    return signal;
}

/** A sine of freqHz with the given peak in every channel. */
inline juce::AudioBuffer<float> sineSignal (int numChannels, int numSamples, double freqHz, double sampleRate, float peak)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    fillSine (signal, freqHz, sampleRate, 0);
    signal.applyGain (peak);
    return signal;
}

/** Seeded white noise with the given peak, each channel different. */
inline juce::AudioBuffer<float> noiseSignal (int numChannels, int numSamples, float peak, juce::int64 seed = 0x5eed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            signal.setSample (ch, n, peak * (2.0f * random.nextFloat() - 1.0f));
    return signal;
}

/** The largest absolute difference between two signals' samples from start on (infinity when their shapes differ). */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();
    float difference = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = start; n < a.getNumSamples(); ++n)
            difference = juce::jmax (difference, std::abs (a.getSample (ch, n) - b.getSample (ch, n)));
    return difference;
}

/**
    For processors whose channels run side by side: runs a stereo signal, and
    each of its channels alone, through run (a signal in, one buffer per
    output port out) and returns the largest difference between a channel of
    the stereo run and the same channel run alone, over every port.
    minimumPeak guards against a comparison of silences: a lone run quieter
    than that on a port fails the test.
*/
template <typename Run>
float differenceFromMonoRuns (const juce::AudioBuffer<float>& stereo, Run&& run, float minimumPeak = 0.0f)
{
    const auto numSamples = stereo.getNumSamples();
    const auto both = run (stereo);
    float difference = 0.0f;
    for (int ch = 0; ch < stereo.getNumChannels(); ++ch)
    {
        juce::AudioBuffer<float> mono (1, numSamples);
        mono.copyFrom (0, 0, stereo, ch, 0, numSamples);
        const auto alone = run (mono);
        for (size_t port = 0; port < alone.size(); ++port)
        {
            EXPECT_GE (alone[port].getMagnitude (0, numSamples), minimumPeak) << "channel " << ch << ", output " << port;
            juce::AudioBuffer<float> fromStereo (1, numSamples);
            fromStereo.copyFrom (0, 0, both[port], ch, 0, numSamples);
            difference = juce::jmax (difference, maxDifference (fromStereo, alone[port]));
        }
    }
    return difference;
}

/**
    The root of four equations F (y) = 0 to double precision: Newton's method
    with a numerical Jacobian and a general solve, from the given start.
    dampedSteps first steps go half-way, so a large signal cannot throw it off.
*/
template <typename Equations>
Eigen::Vector4d convergedRoot (Eigen::Vector4d y, Equations&& F, int dampedSteps = 0)
{
    for (int step = 0; step < 200; ++step)
    {
        const Eigen::Vector4d residual = F (y);
        Eigen::Matrix4d J;
        for (int c = 0; c < 4; ++c)
        {
            Eigen::Vector4d shifted = y;
            shifted[c] += 1.0e-7;
            J.col (c) = (F (shifted) - residual) / 1.0e-7;
        }
        const Eigen::Vector4d delta = J.fullPivLu().solve (residual);
        y -= step < dampedSteps ? (0.5 * delta).eval() : delta;
        if (step >= dampedSteps && delta.cwiseAbs().maxCoeff() < 1.0e-13)
            break;
    }
    return y;
}

/** The steady gain of a sine of freqHz in one channel of a signal, fitted over its second half. */
inline double sineGain (const juce::AudioBuffer<float>& output, int channel, double freqHz, double sampleRate, double inputPeak)
{
    const auto half = output.getNumSamples() / 2;
    return fitSine (output.getReadPointer (channel, half), half, freqHz / sampleRate).amplitude / inputPeak;
}
} // namespace ferrox::test
