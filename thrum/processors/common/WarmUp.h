#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include <juce_audio_basics/juce_audio_basics.h>

namespace ferrox::processors
{
/**
    Block size of the silent passes that let bias and coupling capacitors
    settle. Fixed, so a host that prepares with a block size of 0 still
    finishes the warm-up.
*/
constexpr int warmUpBlockSize = 512;

/**
    A settling time as a sample count at a processing rate. A circuit settles
    in the time its coupling networks take, whatever rate it is computed at,
    so warm-ups, precharges and settles are given in seconds and counted here.
*/
inline int samplesForSettling (double seconds, double sampleRate) noexcept
{
    return (int) std::ceil (std::max (0.0, seconds) * std::max (0.0, sampleRate));
}

/**
    Runs processSilence (numSamples) in passes of warmUpBlockSize samples until
    at least minSamples have passed; returns the number of passes.
*/
template <typename ProcessSilence>
int warmUp (int minSamples, ProcessSilence&& processSilence)
{
    int passes = 0;
    for (int total = 0; total < minSamples; total += warmUpBlockSize, ++passes)
        processSilence (warmUpBlockSize);
    return passes;
}

/**
    Warms a processor up on a silent two-channel scratch buffer (sized here,
    so call it from prepare), cleared before every pass.
*/
template <typename ProcessBuffer>
int warmUpOnSilence (juce::AudioBuffer<float>& scratch, int minSamples, ProcessBuffer&& processBuffer)
{
    scratch.setSize (2, warmUpBlockSize, false, false, true);
    return warmUp (minSamples, [&] (int numSamples) {
        scratch.clear();
        juce::AudioBuffer<float> pass (scratch.getArrayOfWritePointers(), 2, numSamples);
        processBuffer (pass);
    });
}

/**
    Length of one pass of a warm-up that runs in the prepared block size: that
    size, or warmUpBlockSize for a block size of 0 (so the warm-up ends).
*/
constexpr int warmUpPassLength (int blockSize) noexcept { return blockSize > 0 ? blockSize : warmUpBlockSize; }

/**
    Warms a processor up on silence in two-channel passes of
    warmUpPassLength (blockSize) samples, cleared before every pass, until at
    least minSamples have passed; returns the number of passes. The scratch
    only grows (call it from prepare), so later prepares reuse it.
*/
template <typename ProcessBuffer>
int warmUpOnSilenceInBlocks (juce::AudioBuffer<float>& scratch, int blockSize, int minSamples, ProcessBuffer&& processBuffer)
{
    const auto passLength = warmUpPassLength (blockSize);
    scratch.setSize (2, passLength, false, false, true);

    int passes = 0;
    for (int total = 0; total < minSamples; total += passLength, ++passes)
    {
        juce::AudioBuffer<float> pass (scratch.getArrayOfWritePointers(), 2, passLength);
        pass.clear();
        processBuffer (pass);
    }
    return passes;
}

/** The warm-up noise's generator: seeded from the clock, or with a fixed seed where a caller (a test) needs the same noise. */
inline juce::Random makeWarmUpNoise (std::optional<juce::int64> seed)
{
    juce::Random random;
    if (seed.has_value())
        random.setSeed (*seed);
    else
        random.setSeedRandomly();
    return random;
}

/**
    Warms a processor up on low-level noise, (r - 0.5) 1e-4 with r uniform in
    [0, 1), in two-channel passes of warmUpPassLength (blockSize) samples until
    at least minSamples have passed; returns the number of passes. The scratch
    only grows (call it from prepare), so later prepares reuse it.
*/
template <typename ProcessBuffer>
int warmUpOnNoise (juce::AudioBuffer<float>& scratch, int blockSize, int minSamples, juce::Random& random, ProcessBuffer&& processBuffer)
{
    const auto passLength = warmUpPassLength (blockSize);
    scratch.setSize (2, passLength, false, false, true);

    int passes = 0;
    for (int total = 0; total < minSamples; total += passLength, ++passes)
    {
        juce::AudioBuffer<float> pass (scratch.getArrayOfWritePointers(), 2, passLength);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* x = pass.getWritePointer (ch);
            for (int n = 0; n < passLength; ++n)
                x[n] = (random.nextFloat() - 0.5f) * 1.0e-4f;
        }
        processBuffer (pass);
    }
    return passes;
}

/**
    A warm-up that must not run inside one audio callback (the Tone King's
    second of silence after a mode change): it is spread over the following
    callbacks, each running at most a bounded share of silent samples, while
    the model's output is muted. The cost per callback stays bounded and the
    host never stalls.
*/
class SpreadWarmUp
{
public:
    /** Silent samples run in one callback while a warm-up is pending (runSlice). */
    static constexpr int samplesPerCallback = 4 * warmUpBlockSize;

    /**
        The share of runSliceFor: this many times the callback's own length,
        so that the mute lasts the same host time at every processing rate.
    */
    static constexpr int callbackLengthsPerCallback = 4;

    void start (int minSamples) noexcept { remaining = std::max (0, minSamples); }
    void cancel() noexcept { remaining = 0; }
    bool isPending() const noexcept { return remaining > 0; }

    /** Runs this callback's share; returns true while the warm-up is still pending (keep the output muted). */
    template <typename ProcessSilence>
    bool runSlice (ProcessSilence&& processSilence)
    {
        return runBudget (samplesPerCallback, processSilence);
    }

    /**
        Runs the share of a callback of callbackSamples samples (at least one
        pass); returns true while the warm-up is still pending.
    */
    template <typename ProcessSilence>
    bool runSliceFor (int callbackSamples, ProcessSilence&& processSilence)
    {
        return runBudget (callbackLengthsPerCallback * std::max (0, callbackSamples), processSilence);
    }

private:
    template <typename ProcessSilence>
    bool runBudget (int budget, ProcessSilence& processSilence)
    {
        for (int done = 0; remaining > 0 && (done == 0 || done < budget); done += warmUpBlockSize)
        {
            processSilence (warmUpBlockSize);
            remaining -= warmUpBlockSize;
        }
        return isPending();
    }

    int remaining = 0;
};
} // namespace ferrox::processors
