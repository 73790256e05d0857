#pragma once

#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/PortBuffers.h>

namespace ferrox::modulation
{
/**
    The ports of an LFO-driven processor: input 0 and output 0 carry audio,
    input 1 and output 1 a modulation signal (one channel, one value per
    sample at the processing rate, nominally -1..+1).

    A cable on input 1 replaces the processor's own LFO by the average of the
    cable's channels: the LFO then neither advances nor runs its own
    post-processing, so it picks up where it stood once the cable goes.
    Output 1 publishes the signal that actually drove the effect. Without an
    audio input the audio output is one channel of silence, while the
    modulation output is produced all the same, so the processor can serve as
    a plain LFO. While bypassed the audio passes unchanged and the modulation
    output is the averaged input, or silence.

    One object per processor owns both output buffers; the processor
    publishes them through its output-buffer slots. The buffers are sized in
    prepare(); the audio routines reuse that allocation for every block the
    graph sends.
*/
class ModulationPorts
{
public:
    static constexpr int audioPort = 0;
    static constexpr int modulationPort = 1;

    /** Where a processor departs from the plain convention. */
    struct Options
    {
        /**
            The averaged modulation input is clipped to -1..+1 before use (in
            the audio routine only: the bypass passes it on unclipped).
        */
        bool clipInput = false;

        /**
            A per-sample depth gain scales whichever modulation is used, the
            LFO's or the cable's, and output 1 carries the scaled signal.
        */
        bool applyDepthToOutput = false;
    };

    ModulationPorts() = default;
    explicit ModulationPorts (Options options) : opts (options) {}

    /** Sizes the modulation buffer to one channel and the audio output to two channels of samplesPerBlock. */
    void prepare (int samplesPerBlock);

    /**
        The audio routine's modulation for a block of numSamples: the averaged
        input 1 when it is connected (clipped if the options say so),
        otherwise whatever runLfo (float* destination, int numSamples)
        writes. With applyDepthToOutput, depthGains (numSamples values) then
        scale it. Returns true when the cable was used.
    */
    template <typename RunLfo>
    bool fillModulation (BaseProcessor& processor, int numSamples, RunLfo&& runLfo, const float* depthGains = nullptr)
    {
        sizeForBlock (modulation, 1, numSamples);

        const auto fromCable = processor.isInputConnected (modulationPort);
        if (fromCable)
        {
            averageInput (processor, numSamples);
            if (opts.clipInput && ! modulation.hasBeenCleared())
                juce::FloatVectorOperations::clip (modulation.getWritePointer (0), modulation.getReadPointer (0), -1.0f, 1.0f, numSamples);
        }
        else
        {
            runLfo (modulation.getWritePointer (0), numSamples);
        }

        if (opts.applyDepthToOutput)
        {
            jassert (depthGains != nullptr);
            if (depthGains != nullptr && ! modulation.hasBeenCleared())
                juce::FloatVectorOperations::multiply (modulation.getWritePointer (0), depthGains, numSamples);
        }

        return fromCable;
    }

    /** True when input 0 is connected and brings at least one channel. */
    [[nodiscard]] static bool hasAudioInput (BaseProcessor& processor);

    /**
        The audio output for a block without an audio input: one channel of
        numSamples of silence, cleared only when something was written there.
    */
    juce::AudioBuffer<float>& silentAudioOutput (int numSamples);

    /**
        The whole bypass routine's port work: the modulation buffer gets the
        unclipped average of input 1 (silence without a cable), the audio
        output an exact copy of input 0 (one silent channel without it).
        The caller publishes both buffers.
    */
    void processBypassed (BaseProcessor& processor, int numSamples);

    /** The audio output buffer; the processor sizes it for its own output channels. */
    [[nodiscard]] juce::AudioBuffer<float>& getAudioOutput() noexcept { return audioOutput; }

    /** The modulation signal of the last block. */
    [[nodiscard]] juce::AudioBuffer<float>& getModulation() noexcept { return modulation; }

    /**
        Sizes a buffer for a block inside the prepared allocation: the graph
        never sends a block longer than the last prepare, so this never
        allocates on the audio thread.
    */
    void sizeForBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) const;

private:
    void averageInput (BaseProcessor& processor, int numSamples);

    Options opts;
    juce::AudioBuffer<float> modulation;
    juce::AudioBuffer<float> audioOutput;
    int preparedBlockSize = 0;
};

/**
    The one-channel output of a modulation source, a processor with no
    inputs whose only port is a modulation output. Sized in prepare(); the
    audio routines reuse that allocation for every block the graph sends.
*/
class SourceOutput
{
public:
    void prepare (int samplesPerBlock);

    /** The output for a block: a copy of numSamples per-sample values. */
    juce::AudioBuffer<float>& write (const float* values, int numSamples);

    /** The output for a bypassed block: numSamples of zeros, cleared only when something was written. */
    juce::AudioBuffer<float>& silence (int numSamples);

    [[nodiscard]] const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

private:
    juce::AudioBuffer<float> buffer;
    int preparedBlockSize = 0;
};

// Shared with the other processors whose ports publish buffers of their own.
using ferrox::processors::averageChannels;
using ferrox::processors::makeSilent;
} // namespace ferrox::modulation
