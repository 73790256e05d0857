/*
 * Posts work from other threads and checks when, where and in what order the message thread runs
 * it. The tests run on the message thread, so nothing queued can run until they pump the message
 * loop; several rely on this to fill a queue undisturbed. Posts flagged as audio-thread ones are
 * dropped when the queue is full, while others let it grow. The last three tests cover
 * callAndWait, whose result says whether the action ran or was not taken up in time.
 */
#include <gtest/gtest.h>
#include <support/MessageLoop.h>
#include <thrum/core/DeferredAction.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using ferrox::DeferredAction;
using ferrox::test::runMessageLoopUntil;

namespace
{
/** Runs fn on a fresh thread that is neither the message thread nor the audio thread, and waits for it. */
template <typename Fn>
void runOnWorkerThread (Fn&& fn)
{
    // The join blocks the calling message thread, so actions posted by fn stay queued at least
    // until this function returns.
    std::thread worker (std::forward<Fn> (fn));
    worker.join();
}
} // namespace

TEST (DeferredAction, CallOnMessageThreadRunsBeforeReturning)
{
    DeferredAction deferred (32);
    // On the message thread the flag makes no difference: with either value the action has run by
    // the time call returns.
    for (const auto couldBeAudioThread : { false, true })
    {
        auto ran = false;
        deferred.call ([&ran] { ran = true; }, couldBeAudioThread);
        EXPECT_TRUE (ran) << "audio-thread flag " << couldBeAudioThread;
    }
}

TEST (DeferredAction, GrowingQueueRunsEveryPostInOrderOnMessageThread)
{
    constexpr int numPosts = 100; // more than the 32 the queue was made for
    // Needs no lock, because the actions that fill it and the checks that read it both run on the
    // message thread.
    std::vector<int> order;
    std::atomic<int> offMessageThread { 0 };

    DeferredAction deferred (32);
    runOnWorkerThread ([&]
    {
        for (int i = 0; i < numPosts; ++i)
            deferred.call ([&order, &offMessageThread, i]
            {
                if (! juce::MessageManager::existsAndIsCurrentThread())
                    ++offMessageThread;
                order.push_back (i);
            });
    });

    EXPECT_TRUE (order.empty()) << "nothing may run before the timer ticks";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return order.size() == (size_t) numPosts; }));

    EXPECT_EQ (offMessageThread.load(), 0);
    for (int i = 0; i < numPosts; ++i)
        EXPECT_EQ (order[(size_t) i], i);
}

TEST (DeferredAction, AudioThreadPostsBeyondCapacityAreDropped)
{
    constexpr int capacity = 256;
    constexpr int numPosts = 300;
    std::atomic<int> ran { 0 };
    // Each queued action holds a copy of the token, so a count back at 1 proves that every copy
    // has been destroyed, whether its action ran or not.
    auto token = std::make_shared<int> (0);

    DeferredAction deferred (capacity);
    runOnWorkerThread ([&]
    {
        for (int i = 0; i < numPosts; ++i)
            deferred.call ([&ran, token] { ++ran; }, true);
    });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ran.load() > 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // a few more ticks: nothing else arrives

    EXPECT_GE (ran.load(), 1);
    // Of the 300 posts at least 44 must have been dropped, since no more than 256 may run.
    EXPECT_LE (ran.load(), capacity);
    EXPECT_EQ (token.use_count(), 1) << "run and dropped actions must both release what they captured";

    // Once drained, the queue has room again for audio-thread posts.
    runOnWorkerThread ([&] { deferred.call ([&ran] { ran = -1; }, true); });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ran.load() == -1; }));
}

TEST (DeferredAction, DestroyingOwnerDiscardsQueuedActions)
{
    std::atomic<int> ran { 0 };
    auto token = std::make_shared<int> (0);

    auto deferred = std::make_unique<DeferredAction> (32);
    runOnWorkerThread ([&]
    {
        // Alternates the flag, so five posts of each kind are waiting when the owner goes.
        for (int i = 0; i < 10; ++i)
            deferred->call ([&ran, token] { ++ran; }, i % 2 == 0);
    });
    deferred.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (ran.load(), 0);
    EXPECT_EQ (token.use_count(), 1);
}

TEST (DeferredAction, ACallerHoldingTheMessageManagerLockRunsItsWorkAtOnceAfterWhatWasQueued)
{
    using Handover = DeferredAction::Handover;
    DeferredAction deferred (32);
    std::vector<int> order;
    // Posted while this thread is blocked in the join, so action 0 is still waiting when the
    // second worker takes the lock.
    runOnWorkerThread ([&] { deferred.call ([&order] { order.push_back (0); }); });

    std::atomic<bool> done { false };
    // Starts at a value the test does not expect, so a result that is never assigned fails the
    // check.
    Handover handover = Handover::notQueued;
    size_t ranWhileHoldingTheLock = 0;
    std::thread worker ([&]
    {
        // The lock is granted through the message loop, so the main thread must pump messages
        // before it joins this worker. Joining first would leave both threads waiting for each
        // other.
        const juce::MessageManagerLock lock;
        // Holding the lock, the worker holds the message thread still: nothing could run there.
        handover = deferred.callAndWait ([&] { order.push_back (1); }, 50, 5000, DeferredAction::IfNotTakenUp::withdraw);
        deferred.call ([&order] { order.push_back (2); });
        // Read while the lock is still held: 3 means that the queued action, the waiting one and
        // the plain call all ran on this worker before it let go.
        ranWhileHoldingTheLock = order.size();
        done = true;
    });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.load(); }));
    worker.join();

    EXPECT_EQ (handover, Handover::ran);
    EXPECT_EQ (ranWhileHoldingTheLock, 3u);
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2 })) << "what was queued before runs first";
}

TEST (DeferredAction, AHeldMessageThreadDoesNotKeepTheCallerWaiting)
{
    using Handover = DeferredAction::Handover;
    DeferredAction deferred (32);
    std::vector<int> order;

    // The message thread waits on the worker (as a host's may, on a lock this
    // process's message manager does not know) and runs nothing meanwhile.
    std::vector<Handover> handovers;
    auto elapsedMs = 0.0;
    // The message thread sits in the join for all three calls, so none of the actions can be taken
    // up within its 50 ms.
    runOnWorkerThread ([&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        handovers.push_back (deferred.callAndWait ([&order] { order.push_back (1); }, 50, 5000, DeferredAction::IfNotTakenUp::runLater));
        handovers.push_back (deferred.callAndWait ([&order] { order.push_back (2); }, 50, 5000, DeferredAction::IfNotTakenUp::withdraw));
        handovers.push_back (deferred.callAndWait ([&order] { order.push_back (3); }, 50, 5000, DeferredAction::IfNotTakenUp::runLater));
        elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    });
    EXPECT_EQ (handovers, (std::vector<Handover> { Handover::notTakenUp, Handover::notTakenUp, Handover::notTakenUp }));
    // Three take-up times of 50 ms come to about 150 ms, whereas a single full wait would already
    // reach the limit.
    EXPECT_LT (elapsedMs, 5000.0) << "no call waits out its whole time on a message thread that does nothing";
    EXPECT_TRUE (order.empty());

    // Free again, the message thread runs what was left to it in order; the withdrawn action never.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return order.size() == 2; }));
    // Another 30 ms of dispatching gives the withdrawn action a chance to show up if it were still
    // queued.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (order, (std::vector<int> { 1, 3 }));
}

TEST (DeferredAction, AMessageThreadBusyWithEarlierWorkKeepsTheCallerWaitingForIt)
{
    using Handover = DeferredAction::Handover;
    constexpr int takeUpMs = 50;
    DeferredAction deferred (32);
    juce::WaitableEvent slowWorkStarted;
    std::atomic<bool> slowWorkDone { false };

    std::atomic<bool> done { false };
    Handover handover = Handover::notQueued;
    auto slowWorkDoneFirst = false;
    std::thread worker ([&]
    {
        // Earlier work that outlasts the take-up time many times over.
        deferred.call ([&]
        {
            slowWorkStarted.signal();
            // Lasts 500 ms, ten times the take-up time but well within the 5000 ms allowed for the
            // whole wait.
            juce::Thread::sleep (takeUpMs * 10);
            slowWorkDone = true;
        });
        // Makes sure the slow action is already running, so callAndWait meets a busy message
        // thread and not an idle one.
        slowWorkStarted.wait (10000);
        // The action copies the flag when it runs, so a true value shows that it came after the
        // slow work had finished.
        handover = deferred.callAndWait ([&] { slowWorkDoneFirst = slowWorkDone.load(); }, takeUpMs, 5000, DeferredAction::IfNotTakenUp::withdraw);
        done = true;
    });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.load(); }, 10000));
    worker.join();

    EXPECT_EQ (handover, Handover::ran);
    EXPECT_TRUE (slowWorkDoneFirst);
}
