#pragma once

#include <thrum/core/AudioUIBackgroundTask.h>

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The tuner's pitch estimate: autocorrelation of the newest stretch of audio,
    on the shared background thread.

    The analysis length is a tenth of a second rounded up to a power of two, so
    its cost grows with the square of the rate. To keep it bounded at any
    oversampling factor the tuner analyses at a rate of at most 48 kHz: blocks
    are averaged over D samples and decimated by D before they enter the ring,
    with D the smallest integer that brings the rate to 48 kHz or below. The
    averaging is a crude low-pass, enough for the pitch of a guitar or bass.
*/
class TunerBackgroundTask : public ferrox::AudioUIBackgroundTaskBase
{
public:
    static constexpr double maxAnalysisRate = 48000.0;

    TunerBackgroundTask() = default;
    ~TunerBackgroundTask() override;

    /** Decimates a mono block to the analysis rate and pushes it. Audio thread; no allocation. */
    void pushBlock (const float* samples, int numSamples) noexcept;

    /** The latest estimate in Hz: 1 for no pitch, 0 before the first analysis or reset. */
    double getPublishedFrequency() const noexcept { return publishedFrequency.load(); }

    /** Glides the shown frequency towards the published one over three calls and returns it. Message thread (paint). */
    double getNextDisplayFrequency();

    float getAnalysisRate() const noexcept { return sampleRate; }
    int getAnalysisSize() const noexcept { return analysisSize; }

    /** The display text for a frequency: note name and octave, cents and frequency, e.g. "A4 (0) | 440.0 Hz". */
    static juce::String getTunerText (double frequencyHz);

    /** Nearest note (MIDI numbering) and the truncated deviation from it in cents. */
    static std::pair<int, int> getNoteAndCents (double frequencyHz);

protected:
    void prepareTask (double sampleRate, int samplesPerBlock, int& dataSizeOut, int& waitMsOut) override;
    void resetTask() override;
    void runTask (const juce::AudioBuffer<float>& block) override;

private:
    float currentFrequency = 1.0f;
    float sampleRate = 48000.0f; // the analysis rate, after decimation
    int analysisSize = 0;
    std::atomic<double> publishedFrequency { 0.0 };

    // Audio-thread decimation state.
    int decimationFactor = 1;
    int decimationCount = 0;
    float decimationSum = 0.0f;

    // Message-thread display state; prepareTask may run on another thread, so it only asks for a reset.
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> displayFrequency { 1.0 };
    std::atomic<bool> displayResetRequested { true };
};
