#pragma once

#include <algorithm>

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
    A warm-up that must not run inside one audio callback (the Tone King's
    second of silence after a mode change): it is spread over the following
    callbacks, each running at most a fixed budget of silent samples, while
    the model's output is muted. The cost per callback stays bounded and the
    host never stalls.
*/
class SpreadWarmUp
{
public:
    /** Silent samples run in one callback while a warm-up is pending. */
    static constexpr int samplesPerCallback = 4 * warmUpBlockSize;

    void start (int minSamples) noexcept { remaining = std::max (0, minSamples); }
    void cancel() noexcept { remaining = 0; }
    bool isPending() const noexcept { return remaining > 0; }

    /** Runs this callback's share; returns true while the warm-up is still pending (keep the output muted). */
    template <typename ProcessSilence>
    bool runSlice (ProcessSilence&& processSilence)
    {
        for (int done = 0; remaining > 0 && done < samplesPerCallback; done += warmUpBlockSize)
        {
            processSilence (warmUpBlockSize);
            remaining -= warmUpBlockSize;
        }
        return isPending();
    }

private:
    int remaining = 0;
};
} // namespace ferrox::processors
