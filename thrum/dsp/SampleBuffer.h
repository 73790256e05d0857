#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace ferrox
{
/**
    An owning multichannel sample buffer (float, double or a four-lane SIMD
    batch). Storage is 32-byte aligned, each channel has a stride rounded up to
    a multiple of four samples, and memory is only allocated by
    setMaxSize(); setCurrentSize() never allocates.

    The "cleared" flag lets repeated clear() calls cost nothing: it is set by
    clear() and dropped as soon as anybody takes a write pointer.
*/
template <typename SampleType>
class SampleBuffer
{
public:
    static constexpr int maxChannels = 32;

    SampleBuffer() = default;
    SampleBuffer (int numChannels, int numSamples) { setMaxSize (numChannels, numSamples); }

    SampleBuffer (SampleBuffer&&) noexcept = default;
    SampleBuffer& operator= (SampleBuffer&&) noexcept = default;
    SampleBuffer (const SampleBuffer&) = delete;
    SampleBuffer& operator= (const SampleBuffer&) = delete;

    /** Allocates room for numChannels x numSamples (zero-filled) and makes that the current size. */
    void setMaxSize (int numChannels, int numSamples)
    {
        assert (numChannels <= maxChannels);
        numChannels = std::clamp (numChannels, 1, maxChannels);
        numSamples = std::max (numSamples, 0);

        channelStride = (size_t) ((numSamples + 3) / 4) * 4;
        allocatedChannels = numChannels;
        allocatedSamples = numSamples;

        const auto totalSamples = std::max<size_t> (channelStride * (size_t) numChannels, 1);
        storage.reset (static_cast<SampleType*> (::operator new[] (totalSamples * sizeof (SampleType), std::align_val_t { alignment })));
        std::fill (storage.get(), storage.get() + totalSamples, SampleType {});

        channelPointers.fill (nullptr);
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[(size_t) ch] = storage.get() + (size_t) ch * channelStride;

        currentChannels = numChannels;
        currentSamples = numSamples;
        isClear = true;
    }

    /**
        Changes the size in use, within the allocated maximum. Samples that were
        in use keep their values; newly exposed samples and channels are zeroed.
    */
    void setCurrentSize (int numChannels, int numSamples) noexcept
    {
        numChannels = std::clamp (numChannels, 0, allocatedChannels);
        numSamples = std::clamp (numSamples, 0, allocatedSamples);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto keep = ch < currentChannels ? currentSamples : 0;
            if (numSamples > keep)
                std::fill (channelPointers[(size_t) ch] + keep, channelPointers[(size_t) ch] + numSamples, SampleType {});
        }

        currentChannels = numChannels;
        currentSamples = numSamples;
    }

    /** Zeroes the samples in use, unless nothing has been written since the last clear. */
    void clear() noexcept
    {
        if (isClear)
            return;
        for (int ch = 0; ch < currentChannels; ++ch)
            std::fill (channelPointers[(size_t) ch], channelPointers[(size_t) ch] + currentSamples, SampleType {});
        isClear = true;
    }

    [[nodiscard]] int getNumChannels() const noexcept { return currentChannels; }
    [[nodiscard]] int getNumSamples() const noexcept { return currentSamples; }
    [[nodiscard]] bool hasBeenCleared() const noexcept { return isClear; }

    [[nodiscard]] SampleType* getWritePointer (int channel) noexcept
    {
        assert (channel >= 0 && channel < allocatedChannels);
        isClear = false;
        return channelPointers[(size_t) channel];
    }

    [[nodiscard]] const SampleType* getReadPointer (int channel) const noexcept
    {
        assert (channel >= 0 && channel < allocatedChannels);
        return channelPointers[(size_t) channel];
    }

    [[nodiscard]] SampleType** getArrayOfWritePointers() noexcept
    {
        isClear = false;
        return channelPointers.data();
    }

    [[nodiscard]] const SampleType* const* getArrayOfReadPointers() const noexcept { return channelPointers.data(); }

private:
    static constexpr size_t alignment = 32;

    struct AlignedDelete
    {
        void operator() (SampleType* p) const noexcept { ::operator delete[] (p, std::align_val_t { alignment }); }
    };

    std::unique_ptr<SampleType[], AlignedDelete> storage;
    std::array<SampleType*, maxChannels> channelPointers {};
    size_t channelStride = 0;
    int allocatedChannels = 0;
    int allocatedSamples = 0;
    int currentChannels = 0;
    int currentSamples = 0;
    bool isClear = true;
};
} // namespace ferrox
