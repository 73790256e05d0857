#pragma once

#include <juce_events/juce_events.h>
#include <juce_dsp/juce_dsp.h>

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <memory>
#include <new>

namespace ferrox
{
/**
    Moves small jobs from any thread onto the message thread.

    A call made on the message thread runs at once. A call from anywhere else
    is put into a lock-free queue and run by a 10 ms timer on the message
    thread. Each action keeps its captured state inline (at most 256 bytes), so
    queueing never allocates per action. A caller that may be the audio thread
    sets the audio-thread flag: then only room the queue already has is used,
    and the action is dropped when there is none, so the audio thread never
    waits on the allocator.
*/
class DeferredAction : private juce::Timer
{
public:
    using Action = juce::dsp::FixedSizeFunction<256, void()>;

    /** Pre-allocates room for queueCapacity actions and starts the timer. */
    explicit DeferredAction (size_t queueCapacity);

    /** Actions still queued are destroyed without running. */
    ~DeferredAction() override;

    /**
        Runs the action on the message thread: at once when called there,
        otherwise at the next timer tick. With couldBeAudioThread set nothing
        is allocated and the action is dropped when the queue is full; without
        it the queue grows as needed. Returns false only when the action was
        dropped (a full queue on the audio-thread path, or no memory to grow).
        The action must not be empty.
    */
    bool call (Action&& action, bool couldBeAudioThread = false);

    /**
        Runs the action on the message thread and waits for it: at once when
        called there; from any other thread the caller waits until the action
        has run or timeoutMs have passed. An action that missed the time still
        runs later, in queue order. Returns whether it has run. Never for the
        audio thread. The action must fit the inline room with a shared
        pointer beside it.
    */
    template <typename Callable>
    bool callAndWait (Callable&& action, int timeoutMs)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            action();
            return true;
        }

        // Shared, so that a caller who stopped waiting may let go of it.
        auto done = std::make_shared<juce::WaitableEvent> (true);
        const auto posted = call ([work = std::forward<Callable> (action), done]() mutable
                                  {
                                      work();
                                      done->signal();
                                  });
        return posted && done->wait (timeoutMs);
    }

private:
    void timerCallback() override;

    /**
        The queue takes its memory through the global C++ allocator rather than
        malloc, so that everything it allocates is seen by the same hooks as
        the rest of the program's allocations.
    */
    struct QueueTraits : moodycamel::ConcurrentQueueDefaultTraits
    {
        static void* malloc (size_t size) { return ::operator new (size, std::nothrow); }
        static void free (void* ptr) { ::operator delete (ptr); }
    };

    moodycamel::ConcurrentQueue<Action, QueueTraits> queue;
    moodycamel::ConsumerToken consumerToken { queue };
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeferredAction)
};
} // namespace ferrox
