#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include <xsimd/config/xsimd_arch.hpp>

namespace ferrox::neural
{
/**
    The two instruction-set builds of the networks. Every layer and model is a
    template over one of these tags, so the SSE and the AVX instantiations are
    distinct types: code compiled with AVX enabled can never be picked by the
    linker for a caller of the SSE build.

    Weights and states are stored as plain aligned float arrays (not as SIMD
    registers), so both builds are complete types in every translation unit;
    only the compute functions need the instruction set of their build.
*/
struct SseBuild
{
    using Arch = xsimd::sse2;
    static constexpr int lanes = 4;
    static constexpr std::size_t alignment = 16;
};

struct AvxBuild
{
    using Arch = xsimd::avx;
    static constexpr int lanes = 8;
    static constexpr std::size_t alignment = 32;
};

/** Rounds a value count up to a whole number of vectors of the build. */
template <typename Build>
constexpr int paddedSize (int size) noexcept
{
    return ((size + Build::lanes - 1) / Build::lanes) * Build::lanes;
}

/** How a recurrent layer feeds its state back into the next step. */
enum class StateDelay
{
    none,       ///< the plain recurrence: step t + 1 reads the state of step t
    wholeSteps, ///< step t + k reads the state of step t; k set by prepare (int)
    fractional  ///< the state fed back is a mix of two stored states; delay set by prepare (float)
};

/**
    A heap array of state slots, each `slotSize` floats aligned to the build's
    vector size. It only allocates in resize(), which the owning layer calls
    from its prepare; the audio thread only reads and writes slots.
*/
template <typename Build>
class StateHistory
{
public:
    StateHistory() = default;
    ~StateHistory() { release(); }

    StateHistory (const StateHistory&) = delete;
    StateHistory& operator= (const StateHistory&) = delete;

    /** Gives the history numSlots slots of slotSize floats each, all zero. */
    void resize (int numSlotsToUse, int slotSizeToUse)
    {
        if (numSlotsToUse * slotSizeToUse != numSlots * slotSize)
        {
            release();
            const auto bytes = (std::size_t) numSlotsToUse * (std::size_t) slotSizeToUse * sizeof (float);
            if (bytes > 0)
                data = static_cast<float*> (::operator new (bytes, std::align_val_t { Build::alignment }));
        }
        numSlots = numSlotsToUse;
        slotSize = slotSizeToUse;
        clear();
    }

    void clear() noexcept
    {
        for (std::size_t i = 0; i < (std::size_t) numSlots * (std::size_t) slotSize; ++i)
            data[i] = 0.0f;
    }

    [[nodiscard]] float* slot (int index) noexcept { return data + (std::size_t) index * (std::size_t) slotSize; }
    [[nodiscard]] const float* slot (int index) const noexcept { return data + (std::size_t) index * (std::size_t) slotSize; }
    [[nodiscard]] int size() const noexcept { return numSlots; }

private:
    void release() noexcept
    {
        if (data != nullptr)
            ::operator delete (data, std::align_val_t { Build::alignment });
        data = nullptr;
        numSlots = 0;
        slotSize = 0;
    }

    float* data = nullptr;
    int numSlots = 0;
    int slotSize = 0;
};
} // namespace ferrox::neural
