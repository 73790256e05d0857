// Replaces the global allocation functions of the whole test executable with
// ones that count, but only on a thread that has switched counting on. Kept in
// a file of its own: every other test pays just one thread-local check per
// allocation.
#include <gtest/gtest.h>
#include <support/MessageLoop.h>
#include <thrum/core/DeferredAction.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
thread_local bool countAllocationsOnThisThread = false;
std::atomic<int> countedAllocations { 0 };

void* allocate (std::size_t size) noexcept
{
    if (countAllocationsOnThisThread)
        countedAllocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateOrThrow (std::size_t size)
{
    if (auto* ptr = allocate (size))
        return ptr;
    throw std::bad_alloc();
}

/** Counts the allocations made on the calling thread while fn runs. */
template <typename Fn>
int countAllocations (Fn&& fn)
{
    countedAllocations = 0;
    countAllocationsOnThisThread = true;
    fn();
    countAllocationsOnThisThread = false;
    return countedAllocations.load();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* ptr) noexcept { std::free (ptr); }
void operator delete[] (void* ptr) noexcept { std::free (ptr); }
void operator delete (void* ptr, std::size_t) noexcept { std::free (ptr); }
void operator delete[] (void* ptr, std::size_t) noexcept { std::free (ptr); }
void operator delete (void* ptr, const std::nothrow_t&) noexcept { std::free (ptr); }
void operator delete[] (void* ptr, const std::nothrow_t&) noexcept { std::free (ptr); }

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
