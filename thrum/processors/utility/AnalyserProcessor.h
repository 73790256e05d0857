#pragma once

#include "UtilityProcessor.h"

#include <thrum/core/AudioUIBackgroundTask.h>

/**
    The audio side shared by the oscilloscope and the tuner: a mono copy of
    each block goes into the ring of the processor's background task; all
    analysis happens on the shared background thread.
*/
class AnalyserProcessor : public UtilityProcessor
{
public:
    AnalyserProcessor (const juce::String& name, juce::UndoManager* undoManager, ferrox::AudioUIBackgroundTaskBase& task);

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** A new or removed cable empties the ring, so stale audio is not shown. Message thread. */
    void inputConnectionChanged (int portIndex, bool wasConnected) override;

protected:
    /** Sums a stereo block to mono in channel 0, at -3 dB. */
    static void sumToMono (juce::AudioBuffer<float>& buffer) noexcept;

    /** Hands channel 0 to the task; the tuner decimates it first. */
    virtual void pushToTask (const float* samples, int numSamples) noexcept;

private:
    ferrox::AudioUIBackgroundTaskBase& analysisTask;
};
