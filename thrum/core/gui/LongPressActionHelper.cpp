/*
 * Detects a held press with a one-shot timer: mouseDown starts it, mouseUp cancels it, and
 * timerCallback fires the callback if the pointer is still close enough to where it went down.
 */
#include "LongPressActionHelper.h"

#include <algorithm>

namespace ferrox
{
LongPressActionHelper::LongPressActionHelper()
    : LongPressActionHelper (Parameters {})
{
}

LongPressActionHelper::LongPressActionHelper (Parameters parameters)
    : params (std::move (parameters))
{
}

LongPressActionHelper::~LongPressActionHelper()
{
    // The component must still exist here, or the owner must have set the pointer to null.
    if (component != nullptr)
        component->removeMouseListener (this);
}

void LongPressActionHelper::mouseDown (const juce::MouseEvent& e)
{
    const auto& sources = params.inputSources;
    if (std::find (sources.begin(), sources.end(), e.source.getType()) == sources.end())
        return;

    pressing = true;
    pressPosition = e.getMouseDownPosition();
    startTimer (juce::jmax (1, params.pressLengthMs));
}

void LongPressActionHelper::mouseDrag (const juce::MouseEvent& e)
{
    // Keeps the latest distance, not the largest, so a press that strays and returns within the
    // threshold still counts.
    dragDistance = (float) e.getDistanceFromDragStart();
}

void LongPressActionHelper::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
    pressing = false;
    dragDistance = 0.0f;
}

void LongPressActionHelper::timerCallback()
{
    stopTimer();
    // State is copied and cleared before the callback, which may run a nested message loop for a
    // menu.
    const auto wasPressing = pressing;
    const auto distance = dragDistance;
    pressing = false;
    dragDistance = 0.0f;

    if (wasPressing && distance <= params.dragDistanceThreshold)
        longPressCallback (pressPosition);
}
} // namespace ferrox
