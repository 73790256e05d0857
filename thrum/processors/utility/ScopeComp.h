#pragma once

#include "AnalyserComponent.h"
#include "ScopeBackgroundTask.h"

/** The oscilloscope's view: the task's trace in red on black, about 30 frames a second. */
class ScopeComp : public AnalyserComponent
{
public:
    explicit ScopeComp (ScopeBackgroundTask& task);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    ScopeBackgroundTask& scopeTask;
};
