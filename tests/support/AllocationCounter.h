#pragma once

#include <cstddef>

namespace ferrox::test
{
/**
    Counts the heap allocations made through operator new on the calling
    thread while it exists, to show that real-time code does not allocate.
    Linking this brings in replacements of the global operator new/delete.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    [[nodiscard]] std::size_t getNumAllocations() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t countAtStart;
    bool wasCounting;
};

/** Counts the allocations made on the calling thread while fn runs. */
template <typename Fn>
int countAllocations (Fn&& fn)
{
    ScopedAllocationCounter counter;
    fn();
    return (int) counter.getNumAllocations();
}
} // namespace ferrox::test
