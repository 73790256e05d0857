#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace ferrox::tone
{
/** An audio file embedded in the plug-in. */
struct EmbeddedIR
{
    const void* data = nullptr;
    size_t numBytes = 0;
};

/**
    The signal path of the impulse-response processors: one zero-latency
    convolution (partitioned in a head and a tail for long responses) on the
    process-wide loader queue, an output gain with a 10 ms
    ramp and a dry/wet mix (one mixer for mono blocks, one for stereo).

    A response keeps the sound it has at its own rate at every processing
    rate. It is kept at its own rate as loaded: trimmed of what lies below
    -80 dBFS at either end and normalised there to the energy 1/64 (JUCE's
    rules for a loaded response), then scaled by the level correction
    sqrt (countedRate / irRate). For every processing rate it is resampled
    with its gain and phase kept (resampleImpulseResponse) and handed to the
    convolution as it is, so the convolution neither resamples nor
    normalises it again. Built-in responses count as sampled at builtInIRRate
    whatever their files say, custom ones at their own rate, so that a
    response plays as loud at every processing rate as it does at its own.

    Loading: JUCE's convolution must not be loaded while another thread runs
    its process, so a response built for the processing rate waits in a
    mailbox that the processing thread empties at the start of the next
    block, or the next prepare. Handing it over neither locks nor allocates;
    building it does both, so loads happen on the message thread (or while
    preparing), never on the audio thread. The newest response wins.
*/
class ImpulseResponsePath
{
public:
    /** The rate every built-in response counts as, for the level correction. */
    static constexpr double builtInIRRate = 96000.0;

    explicit ImpulseResponsePath (juce::dsp::ConvolutionMessageQueue& loaderQueue);

    /** Prepares for the rate and block size and builds the response held for the rate. Not on the audio thread. */
    void prepare (double sampleRate, int samplesPerBlock);

    /** One block in place: dry kept, convolved, gain applied, mixed back. mix is clamped to 0..1. */
    void process (juce::AudioBuffer<float>& buffer, float mix, float gainDB) noexcept;

    /** Decodes an embedded audio file (which must outlive the path) and loads it; message thread, never the audio thread. */
    void loadEmbeddedIR (const EmbeddedIR& ir);

    /** Loads a decoded response sampled at irRate (which must be positive); message thread. */
    void loadIRBuffer (juce::AudioBuffer<float>&& ir, double irRate);

    /** The correction in dB for a response sampled at irRate whose level counts as sampled at countedRate. */
    static float getLevelCorrectionDB (double countedRate, double irRate) noexcept;

    /** The correction the current response has, in dB; it does not depend on the processing rate. */
    [[nodiscard]] float getLevelCorrectionDB() const noexcept { return levelCorrectionDB.load(); }

    /** The rate the path was last prepared for (48000 before the first prepare). */
    [[nodiscard]] double getSampleRate() const noexcept { return currentRate.load(); }

private:
    void setResponse (juce::AudioBuffer<float>&& ir, double irRate, double countedRate);

    /** Builds the response for the processing rate and puts it into the mailbox; under responseLock. */
    void buildForCurrentRate();

    /** Hands the waiting response to the convolution; the processing thread only. */
    void handOverPendingIR() noexcept;

    juce::dsp::Convolution convolution;
    juce::dsp::Gain<float> gain;
    juce::dsp::DryWetMixer<float> stereoMixer;
    juce::dsp::DryWetMixer<float> monoMixer;

    std::atomic<double> currentRate { 48000.0 };
    std::atomic<float> levelCorrectionDB { 0.0f };

    /** Serialises loads and prepares, which build responses; never taken on the audio thread. */
    juce::CriticalSection responseLock;
    juce::AudioBuffer<float> response; ///< at its own rate, trimmed, normalised and corrected
    double responseRate = 0.0;         ///< 0 until a response is loaded
    double builtRate = 0.0;            ///< the rate the current response was last built for, 0 for none
    bool prepared = false;

    // The mailbox.
    juce::SpinLock pendingLock;
    juce::AudioBuffer<float> pendingBuffer;
    double pendingRate = 0.0;
    bool hasPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseResponsePath)
};
} // namespace ferrox::tone
