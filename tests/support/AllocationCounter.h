#pragma once

// Replaces the global allocation functions of a test executable with ones
// that count, but only on a thread that has switched counting on: every other
// test pays just one thread-local check per allocation. Replacement functions
// may not be inline, so include this from exactly one source file of an
// executable.
#include <atomic>
#include <cstdlib>
#include <new>

namespace ferrox::test
{
namespace allocation_counter_detail
{
inline thread_local bool countOnThisThread = false;
inline std::atomic<int> counted { 0 };

inline void* allocate (std::size_t size) noexcept
{
    if (countOnThisThread)
        counted.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

inline void* allocateOrThrow (std::size_t size)
{
    if (auto* ptr = allocate (size))
        return ptr;
    throw std::bad_alloc();
}
} // namespace allocation_counter_detail

/** Counts the allocations made on the calling thread while fn runs. */
template <typename Fn>
int countAllocations (Fn&& fn)
{
    namespace detail = allocation_counter_detail;
    detail::counted = 0;
    detail::countOnThisThread = true;
    fn();
    detail::countOnThisThread = false;
    return detail::counted.load();
}
} // namespace ferrox::test

void* operator new (std::size_t size) { return ferrox::test::allocation_counter_detail::allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return ferrox::test::allocation_counter_detail::allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return ferrox::test::allocation_counter_detail::allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return ferrox::test::allocation_counter_detail::allocate (size); }
void operator delete (void* ptr) noexcept { std::free (ptr); }
void operator delete[] (void* ptr) noexcept { std::free (ptr); }
void operator delete (void* ptr, std::size_t) noexcept { std::free (ptr); }
void operator delete[] (void* ptr, std::size_t) noexcept { std::free (ptr); }
void operator delete (void* ptr, const std::nothrow_t&) noexcept { std::free (ptr); }
void operator delete[] (void* ptr, const std::nothrow_t&) noexcept { std::free (ptr); }
