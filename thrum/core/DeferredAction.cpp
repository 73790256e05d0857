#include "DeferredAction.h"

namespace ferrox
{
namespace
{
constexpr int timerIntervalMs = 10;
} // namespace

DeferredAction::DeferredAction (size_t queueCapacity)
    : queue (queueCapacity)
{
    startTimer (timerIntervalMs);
}

DeferredAction::~DeferredAction()
{
    stopTimer();
}

bool DeferredAction::call (Action&& action, bool couldBeAudioThread)
{
    // A thread that holds the message-manager lock holds the message thread
    // still: it does the message thread's work, as the message thread would.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        action();
        return true;
    }

    const auto queued = couldBeAudioThread ? queue.try_enqueue (std::move (action)) // a full queue drops the action
                                           : queue.enqueue (std::move (action));
    if (! queued)
        return false;

    // Set after the enqueue, so a drain that clears the flag first still sees
    // the action now or at a later tick.
    pending.store (true);
    return true;
}

void DeferredAction::timerCallback()
{
    auto expected = true;
    if (! pending.compare_exchange_strong (expected, false))
        return;

    runQueued();
}

void DeferredAction::runQueued()
{
    ++drainDepth;
    ++drainsBegun;

    Action action;
    while (queue.try_dequeue (consumerToken, action))
    {
        action();
        action = nullptr; // release the captured state now, not at the next dequeue
    }

    --drainDepth;
}
} // namespace ferrox
