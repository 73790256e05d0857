// Posts flagged as coming from the audio thread must never allocate, even
// when the queue is full and the action is dropped.
#include <gtest/gtest.h>
#include <support/AllocationCounter.h>
#include <support/MessageLoop.h>
#include <thrum/core/DeferredAction.h>

#include <atomic>
#include <thread>

using ferrox::test::countAllocations;

TEST (DeferredActionAllocation, AudioThreadPostsNeverAllocate)
{
    constexpr int numPosts = 300; // more than fit: full-queue drops must not allocate either
    std::atomic<int> ran { 0 };
    int flaggedAllocations = -1;
    int growingAllocations = -1;

    ferrox::DeferredAction deferred (256);
    std::thread audioThread ([&]
    {
        // The queue creates this thread's producer record on its first post.
        deferred.call ([&ran] { ++ran; }, true);

        flaggedAllocations = countAllocations ([&]
        {
            for (int i = 1; i < numPosts; ++i)
                deferred.call ([&ran] { ++ran; }, true);
        });

        // The queue is full now, so a post that may grow it must allocate:
        // shows that the counter sees the queue's memory.
        growingAllocations = countAllocations ([&] { deferred.call ([&ran] { ++ran; }); });
    });
    audioThread.join();

    EXPECT_EQ (flaggedAllocations, 0);
    EXPECT_GT (growingAllocations, 0);

    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return ran.load() > 0; }));
    EXPECT_LE (ran.load(), 256 + 1);
}
