#pragma once

#include <thrum/core/AudioUIBackgroundTask.h>

#include <juce_graphics/juce_graphics.h>

/**
    The oscilloscope's trace: 20 ms of signal starting at a rising zero
    crossing, rebuilt about 30 times a second on the shared background thread.
*/
class ScopeBackgroundTask : public ferrox::AudioUIBackgroundTaskBase
{
public:
    ScopeBackgroundTask() = default;
    ~ScopeBackgroundTask() override;

    /** The drawing area; zero bounds leave the trace as it is. Message thread. */
    void setBounds (juce::Rectangle<float> newBounds);

    /** A copy of the current trace. */
    juce::Path getPath() const;

    int getSamplesToDisplay() const noexcept { return samplesToDisplay; }
    int getTriggerBatchSize() const noexcept { return triggerBatchSize; }

    /**
        Where the trace starts within the first triggerBatchSize samples: one
        sample before the last non-positive sample that precedes the last run of
        positive samples, so successive frames of a steady tone line up; 0 when
        there is no such crossing.
    */
    static int findTriggerIndex (const float* data, int triggerBatchSize) noexcept;

protected:
    void prepareTask (double sampleRate, int samplesPerBlock, int& dataSizeOut, int& waitMsOut) override;
    void resetTask() override;
    void runTask (const juce::AudioBuffer<float>& block) override;

private:
    juce::CriticalSection pathLock;
    juce::Path path;
    juce::Rectangle<float> bounds;
    int samplesToDisplay = 0;
    int triggerBatchSize = 0;
};
