#pragma once

#include "AnalyserProcessor.h"
#include "ScopeBackgroundTask.h"

/** A sink that shows its input as a triggered 20 ms trace. */
class Oscilloscope : public AnalyserProcessor
{
public:
    using ScopeBackgroundTask = ::ScopeBackgroundTask;

    explicit Oscilloscope (juce::UndoManager* undoManager);

    /** Adds the view, after the knobs. */
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;

    ScopeBackgroundTask& getScopeTask() noexcept { return scopeTask; }

private:
    ScopeBackgroundTask scopeTask;
};
