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

    A call made on the message thread, or on a thread that holds the
    message-manager lock (which keeps the message thread still), runs at
    once. A call from anywhere else is put into a lock-free queue and run by
    a 10 ms timer on the message thread. Each action keeps its captured state
    inline (at most 256 bytes), so queueing never allocates per action. A
    caller that may be the audio thread sets the audio-thread flag: then only
    room the queue already has is used, and the action is dropped when there
    is none, so the audio thread never waits on the allocator.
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
        Runs the action on the message thread: at once when called there or
        with the message-manager lock held, otherwise at the next timer tick.
        With couldBeAudioThread set nothing is allocated and the action is
        dropped when the queue is full; without it the queue grows as needed.
        Returns false only when the action was dropped (a full queue on the
        audio-thread path, or no memory to grow). The action must not be
        empty.
    */
    bool call (Action&& action, bool couldBeAudioThread = false);

    /** What became of an action handed over by callAndWait. */
    enum class Handover
    {
        ran,        ///< it has run, before callAndWait returned
        notTakenUp, ///< the message thread did none of this queue's work in the time given: it is held, perhaps by the caller
        unfinished, ///< the message thread is at it (or at what was queued before it) and had not finished in the time given; it still runs
        notQueued   ///< it could not be queued (no memory to grow the queue)
    };

    /** What callAndWait does with an action that the message thread did not take up in time. */
    enum class IfNotTakenUp
    {
        runLater, ///< it stays queued and runs when the message thread is free, in queue order
        withdraw  ///< it never runs: the caller does without it
    };

    /**
        Runs the action on the message thread and waits for it. A caller that
        is the message thread, or that holds the message-manager lock (and so
        holds the message thread still), first runs what is queued, so that
        the action sees everything posted before it, and then the action, at
        once. Any other caller queues the action and waits: for at most
        takeUpTimeoutMs for the message thread to start on this queue's work,
        and as long as it has, for the action to have run, timeoutMs in all.
        A message thread that starts on none of it in takeUpTimeoutMs is
        held: the caller does not wait on it any longer, since it may be the
        caller itself that holds it (through a lock this process's message
        manager does not know, such as a host's own). Never for the audio
        thread. The action must fit the inline room with a shared pointer
        beside it.
    */
    template <typename Callable>
    Handover callAndWait (Callable&& action, int takeUpTimeoutMs, int timeoutMs, IfNotTakenUp ifNotTakenUp)
    {
        if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        {
            runQueued();
            action();
            return Handover::ran;
        }

        // Shared, so that a caller who stopped waiting may let go of it.
        auto handover = std::make_shared<HandoverState>();
        const auto drainsBeforePost = drainsBegun.load();
        const auto queued = call ([work = std::forward<Callable> (action), handover]() mutable
                                  {
                                      if (! handover->begin())
                                          return; // withdrawn by a caller that no longer waits
                                      work();
                                      handover->finished.signal();
                                  });
        if (! queued)
            return Handover::notQueued;

        const auto takeUpWait = juce::jlimit (0, timeoutMs, takeUpTimeoutMs);
        if (handover->finished.wait (takeUpWait))
            return Handover::ran;

        const auto takenUp = handover->hasBegun() || drainsBegun.load() != drainsBeforePost || drainDepth.load() > 0;
        if (! takenUp)
        {
            if (ifNotTakenUp == IfNotTakenUp::runLater || handover->withdraw())
                return Handover::notTakenUp;
            // It began between the look and the withdrawal: it is the message thread's now.
        }

        return handover->finished.wait (timeoutMs - takeUpWait) ? Handover::ran : Handover::unfinished;
    }

private:
    void timerCallback() override;

    /** Runs every queued action, in order (message thread, or a thread holding the message-manager lock). */
    void runQueued();

    /** Who runs an action of callAndWait: the message thread, or nobody once its caller has withdrawn it. */
    struct HandoverState
    {
        bool begin() noexcept { return exchange (waiting, begun); }
        bool withdraw() noexcept { return exchange (waiting, withdrawn); }
        bool hasBegun() const noexcept { return stage.load() == begun; }

        juce::WaitableEvent finished { true };

    private:
        static constexpr int waiting = 0, begun = 1, withdrawn = 2;
        bool exchange (int from, int to) noexcept { return stage.compare_exchange_strong (from, to); }
        std::atomic<int> stage { waiting };
    };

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

    /**
        Drains begun so far, and drains under way (an action may start one of
        its own): whether the message thread is at this queue's work.
    */
    std::atomic<unsigned int> drainsBegun { 0 };
    std::atomic<int> drainDepth { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeferredAction)
};
} // namespace ferrox
