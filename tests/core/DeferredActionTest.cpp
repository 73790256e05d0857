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
    std::thread worker (std::forward<Fn> (fn));
    worker.join();
}
} // namespace

TEST (DeferredAction, CallOnMessageThreadRunsBeforeReturning)
{
    DeferredAction deferred (32);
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
        for (int i = 0; i < 10; ++i)
            deferred->call ([&ran, token] { ++ran; }, i % 2 == 0);
    });
    deferred.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (ran.load(), 0);
    EXPECT_EQ (token.use_count(), 1);
}
