#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace ferrox::test
{
/**
    Runs the message loop (timers included) in short slices until the
    condition holds or the time limit passes; returns the condition's last
    value. Must be called on the message thread.
*/
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace ferrox::test
