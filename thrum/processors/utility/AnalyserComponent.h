#pragma once

#include <thrum/core/AudioUIBackgroundTask.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The common part of the scope and tuner views: the analysis runs while the
    view exists and is enabled, and the view repaints on a timer.
*/
class AnalyserComponent : public juce::Component,
                          private juce::Timer
{
public:
    AnalyserComponent (ferrox::AudioUIBackgroundTaskBase& task, int repaintPeriodMs);
    ~AnalyserComponent() override;

    void enablementChanged() override;

private:
    void timerCallback() override { repaint(); }

    ferrox::AudioUIBackgroundTaskBase& analysisTask;
};
