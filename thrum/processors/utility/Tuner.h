#pragma once

#include "AnalyserProcessor.h"
#include "TunerBackgroundTask.h"

/** A sink that estimates the pitch of its input for an A440 tuner display. */
class Tuner : public AnalyserProcessor
{
public:
    using TunerBackgroundTask = ::TunerBackgroundTask;

    explicit Tuner (juce::UndoManager* undoManager);

    /** Adds the view, after the knobs. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    TunerBackgroundTask& getTunerTask() noexcept { return tunerTask; }

private:
    void pushToTask (const float* samples, int numSamples) noexcept override;

    TunerBackgroundTask tunerTask;
};
