/*
 * Ties the background analysis to the view's life: construction starts it, destruction stops it,
 * and disabling the view pauses it.
 */
#include "AnalyserComponent.h"

AnalyserComponent::AnalyserComponent (ferrox::AudioUIBackgroundTaskBase& task, int repaintPeriodMs)
    : analysisTask (task)
{
    analysisTask.setShouldBeRunning (true);
    startTimer (repaintPeriodMs);
}

AnalyserComponent::~AnalyserComponent()
{
    analysisTask.setShouldBeRunning (false);
}

void AnalyserComponent::enablementChanged()
{
    analysisTask.setShouldBeRunning (isEnabled());
}
