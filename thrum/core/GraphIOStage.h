#pragma once

#include <thrum/core/DeferredAction.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/VariableOversampling.h>
#include <thrum/dsp/DelayLine.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>

/**
    The input/output stage around the processor graph: everything a block
    goes through at the host rate before and after the graph.

    In block order: routing of the host channels into a two-channel buffer by
    "Mode", input gain, a copy of the dry signal, upsampling; then, after the
    graph, downsampling, the dry/wet mix against the dry copy delayed by the
    oversampling latency, output gain and the copy back to the host channels.
    Each step is one function so that the plug-in's block reads as the list of
    steps.

    The stage also reports latency: at prepare directly, and when the
    oversampling choice changes in a block through a lock-free queue drained
    on the message thread, so the audio thread never calls into the host.

    All buffers are sized in prepare for the host block size; the audio-thread
    steps allocate nothing for blocks up to that size.
*/
class GraphIOStage
{
public:
    using LatencyCallback = std::function<void (int)>;

    /** Channel routing choices of the "mono_mode" parameter. */
    enum class ChannelMode
    {
        Mono = 0,
        Stereo = 1,
        Left = 2,
        Right = 3,
    };

    static constexpr const char* channelModeID = "mono_mode";
    static constexpr const char* inputGainID = "in_gain";
    static constexpr const char* outputGainID = "out_gain";
    static constexpr const char* dryWetID = "dry_wet";
    static constexpr const char* oversamplingPrefix = "os";

    /** Maximum latency the dry path can follow, in host samples. */
    static constexpr int maximumLatencySamples = 1024;

    /** The gains' ramp time, so that automation does not click. */
    static constexpr double gainRampSeconds = 0.1;

    /**
        Appends the global parameters the stage reads, in host order: the five
        oversampling choices, "Mode", input gain, output gain and dry/wet,
        all with version hint 100.
    */
    static void addParameters (ParameterList& params);

    /**
        Looks up the global parameters in the processor's tree. The latency
        callback is mandatory: it is called with the latency in whole samples.
    */
    GraphIOStage (juce::AudioProcessorValueTreeState& vts, LatencyCallback latencyCallback);
    ~GraphIOStage();

    /**
        Rebuilds the oversamplers, settles the gains, sizes the buffers,
        reports the latency and marks the stage prepared. Not real-time safe.
    */
    void prepare (double sampleRate, int samplesPerBlock);

    /**
        Selects this block's oversampler; when the choice changed, reports the
        new latency (at once on the message thread, otherwise through the
        queue, dropped when it is full) and returns true.
    */
    bool selectOversampler() noexcept;

    /** The current "Mode" choice. */
    [[nodiscard]] ChannelMode getChannelMode() const noexcept;

    /** Forms the two host-rate channels from the host's channels by "Mode". */
    void routeInput (const juce::AudioBuffer<float>& hostBuffer) noexcept;

    /** Input gain on the routed signal, ramped towards the parameter's current value. */
    void applyInputGain() noexcept;

    /** Takes this block's dry/wet value and keeps a copy of the routed, input-gained signal. */
    void keepDryCopy() noexcept;

    /**
        Upsamples the routed signal with the current oversampler; the result is
        two channels of the block length times the factor (empty while no
        oversampler is ready).
    */
    juce::dsp::AudioBlock<float>& upsample() noexcept;

    /** The upsampled block of this block, which the graph's result is written back into. */
    [[nodiscard]] juce::dsp::AudioBlock<float>& getUpsampledBlock() noexcept { return upsampledBlock; }

    /** Downsamples the upsampled block back into the host-rate buffer. */
    void downsample() noexcept;

    /** Mixes the dry copy, delayed by the oversampling latency, with the wet signal; ramps across the block on a change. */
    void mixDryWet() noexcept;

    /** Output gain, ramped towards the parameter's current value. */
    void applyOutputGain() noexcept;

    /**
        Writes the host-rate result to every host channel: host channel k gets
        channel k modulo the graph result's channel count.
    */
    void copyToHost (juce::AudioBuffer<float>& hostBuffer, int resultNumChannels) const noexcept;

    /**
        After the output guard silenced a block: clears the oversamplers'
        filter states, settles the gains at their targets, clears the host-rate
        buffer and stops the dry/wet ramp, so the next block starts clean.
    */
    void resetAfterGuard() noexcept;

    /** True once prepare has run: processors then run at the oversampled rate. */
    [[nodiscard]] bool isPrepared() const noexcept { return prepared; }

    /** The oversampling factor processors run at: the current one once prepared, else 1. */
    [[nodiscard]] int getProcessingFactor() const noexcept { return prepared ? oversampling.currentFactor() : 1; }

    /** The block size the stage was prepared for (0 before the first prepare). */
    [[nodiscard]] int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    [[nodiscard]] ferrox::VariableOversampling<float>& getOversampling() noexcept { return oversampling; }
    [[nodiscard]] const juce::AudioBuffer<float>& getHostRateBuffer() const noexcept { return hostRateBuffer; }

private:
    static float currentValueOf (const ferrox::FloatParameter* param) noexcept;

    LatencyCallback latencyCallback;
    ferrox::VariableOversampling<float> oversampling;
    std::atomic<float>* channelModeValue = nullptr;
    juce::AudioBuffer<float> hostRateBuffer;
    juce::dsp::AudioBlock<float> upsampledBlock;
    ferrox::FloatParameter* inputGainParam = nullptr;
    ferrox::FloatParameter* outputGainParam = nullptr;
    juce::dsp::Gain<float> inputGainStage;
    juce::dsp::Gain<float> outputGainStage;
    ferrox::FloatParameter* mixParam = nullptr;
    float mixValue = 1.0f;
    float previousMixValue = 1.0f;
    juce::AudioBuffer<float> dryCopy;
    ferrox::DelayLine<float, ferrox::DelayLineInterpolationTypes::None> dryLatencyDelay { maximumLatencySamples };
    bool prepared = false;
    int preparedBlockSize = 0;
    ferrox::DeferredAction latencyAction { 256 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphIOStage)
};
