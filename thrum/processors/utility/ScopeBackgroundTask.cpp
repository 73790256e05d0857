/*
 * Finds a rising zero crossing in each block and turns the samples from there on into a path for
 * the view to copy. prepareTask sets the lengths that runTask relies on, and pathLock guards
 * bounds and path, which different threads use.
 */
#include "ScopeBackgroundTask.h"

ScopeBackgroundTask::~ScopeBackgroundTask()
{
    // Leave the thread before the trace and its lock go.
    stopRunning();
}

void ScopeBackgroundTask::prepareTask (double fs, int, int& dataSizeOut, int& waitMsOut)
{
    // At 48 kHz this gives 959 points to show, 960 samples to search and 1919 in all, so a trace
    // that starts late in the search range still fits.
    samplesToDisplay = (int) (0.02 * fs) - 1;
    triggerBatchSize = (int) (fs / 50.0);
    dataSizeOut = (int) (0.02 * fs) + triggerBatchSize - 1;
    waitMsOut = 33;
}

void ScopeBackgroundTask::setBounds (juce::Rectangle<float> newBounds)
{
    const juce::ScopedLock lock (pathLock);
    bounds = newBounds;
}

juce::Path ScopeBackgroundTask::getPath() const
{
    const juce::ScopedLock lock (pathLock);
    return path;
}

void ScopeBackgroundTask::resetTask()
{
    const juce::ScopedLock lock (pathLock);
    path.clear();
    path.startNewSubPath (bounds.getX(), bounds.getCentreY());
    path.lineTo (bounds.getRight(), bounds.getCentreY());
}

int ScopeBackgroundTask::findTriggerIndex (const float* data, int batchSize) noexcept
{
    int i = batchSize - 1;
    // Scans backwards: for -1, -1, -1, 1, 1, -1 the first loop stops at index 4, the second at 2,
    // and 1 is returned.
    while (i >= 1 && data[i] <= 0.0f)
        --i;
    if (i < 1)
        return 0;

    while (i >= 1 && data[i] > 0.0f)
        --i;
    return i < 1 ? 0 : i - 1;
}

void ScopeBackgroundTask::runTask (const juce::AudioBuffer<float>& block)
{
    const auto* x = block.getReadPointer (0);
    const auto k = findTriggerIndex (x, triggerBatchSize);

    const juce::ScopedLock lock (pathLock);
    if (bounds == juce::Rectangle<float>())
        return;

    const auto left = bounds.getX();
    const auto width = bounds.getWidth();
    const auto top = bounds.getY();
    const auto bottom = bounds.getBottom();
    const auto n = (float) samplesToDisplay;

    // Sample +1 maps to the top edge, 0 to the centre and -1 to the bottom, as y grows downwards.
    const auto pointAt = [&] (int j) {
        return juce::Point<float> { (left + width - left) * (float) j / n + left,
                                    (x[k + j] + 1.0f) * (top - bottom) / 2.0f + bottom };
    };

    path.clear();
    path.startNewSubPath (pointAt (0));
    for (int j = 1; j < samplesToDisplay; ++j)
        path.lineTo (pointAt (j));
}
