#pragma once

#include "FloatParameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <new>
#include <vector>

namespace ferrox
{
namespace detail
{
    /** Allocator that keeps a vector's storage aligned for vector instructions. */
    template <typename T, std::size_t alignment = 32>
    struct AlignedAllocator
    {
        using value_type = T;

        template <typename U>
        struct rebind { using other = AlignedAllocator<U, alignment>; };

        AlignedAllocator() noexcept = default;
        template <typename U>
        AlignedAllocator (const AlignedAllocator<U, alignment>&) noexcept {}

        T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), std::align_val_t { alignment })); }
        void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t { alignment }); }

        template <typename U>
        bool operator== (const AlignedAllocator<U, alignment>&) const noexcept { return true; }
        template <typename U>
        bool operator!= (const AlignedAllocator<U, alignment>&) const noexcept { return false; }
    };
} // namespace detail

/**
    A control value smoothed into one value per sample.

    The audio thread hands it a value (or lets it read its source parameter)
    once per block; a change starts a ramp from the present value to the new
    one over a fixed time, which may span several blocks, and the block's
    per-sample values land in a buffer the processor reads. Values pass
    through a mapping (for example decibels to gain) first, so the ramp runs in
    the mapped domain. The ramp is JUCE's SmoothedValue, linear or
    multiplicative.

    Set-up (construction, attaching a source, ramp length) happens on the
    message thread before prepare(); process() runs on the audio thread and
    never allocates.
*/
template <typename T, typename SmoothingType = juce::ValueSmoothingTypes::Linear>
class SmoothedBufferValue
{
public:
    SmoothedBufferValue() = default;

    /** Reads the value from a parameter from now on, and jumps to it. */
    void attachParameter (const FloatParameter* param);

    /** Reads the value from a raw value kept by a parameter tree from now on, and jumps to it. */
    void attachParameter (const std::atomic<float>* rawValue);

    /** Sets the ramp time and jumps to the target (no ramp). */
    void setRampLengthSeconds (double rampLengthSecondsToUse);

    /** Sizes the buffer for blocks of up to maximumBlockSize samples and jumps to the source's value. */
    void prepare (double sampleRateToUse, int maximumBlockSize);

    /** Jumps to the source's value (the present value when there is none), without a ramp. */
    void reset();

    /** Smooths toward mapping (value) and fills the first numSamples entries of the buffer. */
    void process (T value, int numSamples);

    /** As process (value, numSamples) with the source's value; does nothing without a source. */
    void process (int numSamples);

    /** The per-sample values of the last process() call. */
    [[nodiscard]] const T* getBuffer() const noexcept { return buffer.data(); }

    /** True when the last process() call produced a ramp rather than a constant. */
    [[nodiscard]] bool isRamping() const noexcept { return ramping; }

    /** The smoother's present value, in the mapped domain. */
    [[nodiscard]] T getCurrentValue() const noexcept { return smoother.getCurrentValue(); }

    /** Applied to every value before smoothing; the identity by default. */
    std::function<T (T)> mapping = [] (T x) { return x; };

private:
    void resetTo (T sourceValue);
    [[nodiscard]] bool readSource (T& value) const noexcept;

    std::vector<T, detail::AlignedAllocator<T>> buffer;
    juce::SmoothedValue<T, SmoothingType> smoother { T (0) };
    bool ramping = false;

    const std::atomic<float>* rawSource = nullptr;
    const FloatParameter* parameterSource = nullptr;

    double sampleRate = 48000.0;
    double rampLengthSeconds = 0.05;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothedBufferValue)
};

extern template class SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear>;
extern template class SmoothedBufferValue<double, juce::ValueSmoothingTypes::Linear>;
extern template class SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative>;
} // namespace ferrox
