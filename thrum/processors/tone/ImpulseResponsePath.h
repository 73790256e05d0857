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
    convolution on the process-wide loader queue, an output gain with a 10 ms
    ramp and a dry/wet mix (one mixer for mono blocks, one for stereo).

    Every response is loaded normalised by JUCE, which scales it to a fixed
    energy after resampling it to the processing rate. The level correction
    sqrt (irRate / processingRate) then keeps the loudness of a response the
    same at every processing rate: the normalised response's gain grows with
    the square root of the rate at which it is sampled. Built-in responses
    count as sampled at builtInIRRate whatever their files say.

    Loading: JUCE's convolution must not be loaded while another thread runs
    its process, so a request (from any thread for an embedded file, from the
    message thread for a decoded buffer) waits in a mailbox that the
    processing thread empties at the start of the next block, or the next
    prepare. Handing a request over neither locks nor allocates; the response
    is then built on JUCE's loader thread. The newest request wins.
*/
class ImpulseResponsePath
{
public:
    /** The rate every built-in response counts as, for the level correction. */
    static constexpr double builtInIRRate = 96000.0;

    explicit ImpulseResponsePath (juce::dsp::ConvolutionMessageQueue& loaderQueue);

    /**
        Prepares for the rate and block size. JUCE's convolution rebuilds the
        response it holds at the new rate inside its own prepare, so nothing is
        decoded or reloaded here: only the level correction is derived again.
    */
    void prepare (double sampleRate, int samplesPerBlock);

    /** One block in place: dry kept, convolved, gain applied, mixed back. mix is clamped to 0..1. */
    void process (juce::AudioBuffer<float>& buffer, float mix, float gainDB) noexcept;

    /** Asks for an embedded audio file (which must outlive the path); any thread, real-time safe. */
    void loadEmbeddedIR (const EmbeddedIR& ir) noexcept;

    /** Asks for a decoded response sampled at irRate (which must be positive); message thread. */
    void loadIRBuffer (juce::AudioBuffer<float>&& ir, double irRate);

    /** The correction in dB for a response sampled at irRate played at processingRate. */
    static float getLevelCorrectionDB (double irRate, double processingRate) noexcept;

    /** The correction applied now, in dB. */
    [[nodiscard]] float getLevelCorrectionDB() const noexcept { return levelCorrectionDB.load(); }

    /** The rate the path was last prepared for (48000 before the first prepare). */
    [[nodiscard]] double getSampleRate() const noexcept { return currentRate.load(); }

private:
    void setIRRate (double irRate) noexcept;

    /** Hands the newest waiting request to the convolution; the processing thread only. */
    void handOverPendingIR() noexcept;

    juce::dsp::Convolution convolution;
    juce::dsp::Gain<float> gain;
    juce::dsp::DryWetMixer<float> stereoMixer;
    juce::dsp::DryWetMixer<float> monoMixer;

    std::atomic<double> currentRate { 48000.0 };
    std::atomic<double> currentIRRate { builtInIRRate };
    std::atomic<float> levelCorrectionDB { 0.0f };

    // The mailbox. Tickets order the two kinds of request.
    std::atomic<juce::uint64> nextTicket { 0 };
    std::atomic<const EmbeddedIR*> pendingEmbedded { nullptr };
    std::atomic<juce::uint64> pendingEmbeddedTicket { 0 };
    juce::SpinLock pendingBufferLock;
    juce::AudioBuffer<float> pendingBuffer;
    double pendingBufferRate = 0.0;
    juce::uint64 pendingBufferTicket = 0; // 0: none waiting

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseResponsePath)
};
} // namespace ferrox::tone
