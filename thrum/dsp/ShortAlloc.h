#pragma once

#include <cstddef>
#include <functional>
#include <new>

namespace short_alloc
{
/**
    A fixed block of memory handed out by moving a pointer up, for containers
    that are small nearly always: filling them then costs no heap allocation.

    A block is returned to the arena only when it is the most recent one (its
    end is the pointer); other blocks stay taken until the arena dies. When a
    request does not fit in what is left, it goes to the heap instead, so the
    arena limits nothing but the allocation-free case.
*/
template <std::size_t N, std::size_t alignment = alignof (std::max_align_t)>
class arena
{
    static_assert ((alignment & (alignment - 1)) == 0, "alignment must be a power of two");
    static_assert (N % alignment == 0, "the size must be a multiple of the alignment");
    static_assert (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "heap blocks must be aligned like arena blocks");

public:
    arena() noexcept = default;
    arena (const arena&) = delete;
    arena& operator= (const arena&) = delete;

    static constexpr std::size_t size() noexcept { return N; }

    /** Bytes taken from the arena (including blocks given back out of order). */
    std::size_t used() const noexcept { return static_cast<std::size_t> (ptr - buf); }

    /** Blocks that went to the heap and have not been given back yet. */
    std::size_t heapBlocksInUse() const noexcept { return heapBlocks; }

    /** True for memory inside this arena. */
    bool owns (const void* p) const noexcept
    {
        const auto* c = static_cast<const char*> (p);
        return ! std::less<const char*>() (c, buf) && std::less<const char*>() (c, buf + N);
    }

    char* allocate (std::size_t n)
    {
        // Every block keeps the pointer aligned for the next one. An empty
        // request goes to the heap so that it can never sit at the arena's end
        // and be mistaken for foreign memory when it is given back.
        const auto rounded = roundUp (n);
        if (n > 0 && static_cast<std::size_t> (buf + N - ptr) >= rounded)
        {
            auto* block = ptr;
            ptr += rounded;
            return block;
        }

        auto* block = static_cast<char*> (::operator new (n));
        ++heapBlocks;
        return block;
    }

    void deallocate (char* p, std::size_t n) noexcept
    {
        if (owns (p))
        {
            if (p + roundUp (n) == ptr)
                ptr = p;
            return;
        }

        ::operator delete (p);
        --heapBlocks;
    }

private:
    static constexpr std::size_t roundUp (std::size_t n) noexcept
    {
        return (n + (alignment - 1)) & ~(alignment - 1);
    }

    alignas (alignment) char buf[N];
    char* ptr = buf;
    std::size_t heapBlocks = 0;
};

/**
    Standard allocator over an arena: containers using it draw from the arena
    first and from the heap beyond it. Copies share the arena, so a copied
    container lives in the same arena as the original.
*/
template <class T, std::size_t N, std::size_t Align = alignof (std::max_align_t)>
class short_alloc
{
public:
    using value_type = T;
    static constexpr std::size_t alignment = Align;
    static constexpr std::size_t size = N;
    using arena_type = arena<size, alignment>;

    template <class U>
    struct rebind
    {
        using other = short_alloc<U, N, Align>;
    };

    explicit short_alloc (arena_type& a) noexcept : arenaToUse (&a) {}

    template <class U>
    short_alloc (const short_alloc<U, N, Align>& other) noexcept : arenaToUse (other.arenaToUse)
    {
    }

    T* allocate (std::size_t n)
    {
        static_assert (alignof (T) <= alignment, "the arena is not aligned enough for this type");
        return static_cast<T*> (static_cast<void*> (arenaToUse->allocate (n * sizeof (T))));
    }

    void deallocate (T* p, std::size_t n) noexcept
    {
        arenaToUse->deallocate (static_cast<char*> (static_cast<void*> (p)), n * sizeof (T));
    }

    arena_type& getArena() const noexcept { return *arenaToUse; }

    template <class T1, std::size_t N1, std::size_t A1, class U, std::size_t M, std::size_t A2>
    friend bool operator== (const short_alloc<T1, N1, A1>& x, const short_alloc<U, M, A2>& y) noexcept;

    template <class U, std::size_t M, std::size_t A>
    friend class short_alloc;

private:
    arena_type* arenaToUse;
};

template <class T, std::size_t N, std::size_t A1, class U, std::size_t M, std::size_t A2>
inline bool operator== (const short_alloc<T, N, A1>& x, const short_alloc<U, M, A2>& y) noexcept
{
    return N == M && A1 == A2 && static_cast<const void*> (x.arenaToUse) == static_cast<const void*> (y.arenaToUse);
}

template <class T, std::size_t N, std::size_t A1, class U, std::size_t M, std::size_t A2>
inline bool operator!= (const short_alloc<T, N, A1>& x, const short_alloc<U, M, A2>& y) noexcept
{
    return ! (x == y);
}
} // namespace short_alloc
