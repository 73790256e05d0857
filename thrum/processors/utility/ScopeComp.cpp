/*
 * Passes its size to the task on resize and, when painting, strokes a copy of the task's path,
 * dimmed while the component is disabled.
 */
#include "ScopeComp.h"

ScopeComp::ScopeComp (ScopeBackgroundTask& task)
    : AnalyserComponent (task, 33), scopeTask (task)
{
}

void ScopeComp::resized()
{
    scopeTask.setBounds (getLocalBounds().toFloat());
}

void ScopeComp::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 15.0f);

    g.setColour (juce::Colours::red.withAlpha (isEnabled() ? 1.0f : 0.6f));
    g.strokePath (scopeTask.getPath(), juce::PathStrokeType { 2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
}
