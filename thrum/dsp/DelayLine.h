#pragma once

#include "DelayLineBase.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

namespace ferrox
{
/** How a DelayLine reads between samples. */
namespace DelayLineInterpolationTypes
{
    /** Integer delays only: the fraction is ignored. */
    struct None
    {
    };

    /** Four-point third-order Lagrange polynomial. */
    struct Lagrange3rd
    {
    };

    /** Six-point fifth-order Lagrange polynomial. */
    struct Lagrange5th
    {
    };

    /** First-order Thiran all-pass: flat magnitude, but it keeps a state, so the delay should move slowly. */
    struct Thiran
    {
    };
} // namespace DelayLineInterpolationTypes

/**
    A multichannel fractional delay line with a compile-time interpolation type.

    Each channel is a ring written backwards (the write position decreases),
    and every sample is stored twice, at i and at i + totalSize, so that the
    samples behind the read position form one contiguous run: an interpolating
    read never wraps and needs no modulo arithmetic. Two zero samples follow the
    mirrored ring of each channel because the Lagrange windows near the maximum
    delay reach up to two samples past it; the taps that land there carry zero
    weight at the maximum delay itself.

    The delay is shared by every channel. It may be set from another thread
    than the one that reads (the plug-in sets its latency delays from the
    message thread), so the delay fields are atomics; a read that races a
    change sees either delay for at most one sample, and always stays inside
    the ring.

    Storage is allocated in prepare() only; pushing and popping never allocate.
*/
template <typename SampleType, typename InterpolationType>
class DelayLine : public DelayLineBase<SampleType>
{
public:
    /** Creates a line that can delay by up to maximumDelayInSamples; the capacity never changes later. */
    explicit DelayLine (int maximumDelayInSamples)
        : totalSize (std::max (4, maximumDelayInSamples + 1))
    {
    }

    /**
        Clamps the delay to 0 ... totalSize - 1 (anything that is not a number
        reads as 0) and splits it into the integer and fractional parts used for
        reading, moved so that the fraction sits in the middle of the
        interpolation window.
    */
    void setDelay (float newDelayInSamples) noexcept override
    {
        const auto upperLimit = (float) (totalSize - 1);
        const auto newDelay = newDelayInSamples >= 0.0f ? std::min (newDelayInSamples, upperLimit) : 0.0f;

        auto newInt = (int) std::floor (newDelay);
        auto newFrac = newDelay - (float) newInt;

        if constexpr (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::Lagrange3rd>)
        {
            if (newInt >= 1)
            {
                newFrac += 1.0f;
                newInt -= 1;
            }
        }
        else if constexpr (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::Lagrange5th>)
        {
            if (newInt >= 2)
            {
                newFrac += 2.0f;
                newInt -= 2;
            }
        }
        else if constexpr (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::Thiran>)
        {
            // Small fractions make the all-pass pole approach the unit circle;
            // borrowing one sample keeps the fraction in [0.618, 1.618).
            if (newFrac < 0.618f && newInt >= 1)
            {
                newFrac += 1.0f;
                newInt -= 1;
            }
            alpha.store ((double) ((1.0f - newFrac) / (1.0f + newFrac)), std::memory_order_relaxed);
        }

        delayInt.store (newInt, std::memory_order_relaxed);
        delayFrac.store (newFrac, std::memory_order_relaxed);
        delay.store (newDelay, std::memory_order_relaxed);
    }

    /** The clamped delay in samples, before the interpolation shift. */
    [[nodiscard]] float getDelay() const noexcept override { return delay.load (std::memory_order_relaxed); }

    /** Allocates channels x (2 x totalSize + guard) samples and zeroes positions and states. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;

    /** Frees the storage; the line must be prepared again before use. */
    void releaseMemory() override;

    /** Zeroes positions, interpolation states and samples; the delay stays as it was. */
    void reset() noexcept override;

    void pushSample (int channel, SampleType sample) noexcept override
    {
        jassert (channel >= 0 && channel < (int) bufferPtrs.size());
        auto& pos = this->writePos[(size_t) channel];
        auto* data = bufferPtrs[(size_t) channel];

        data[pos] = sample;
        data[pos + totalSize] = sample;
        pos = pos == 0 ? totalSize - 1 : pos - 1;
    }

    SampleType popSample (int channel, float delayInSamples, bool updateReadPointer) noexcept override
    {
        setDelay (delayInSamples);
        const auto result = interpolateSample (channel);
        if (updateReadPointer)
            DelayLine::incrementReadPointer (channel);
        return result;
    }

    SampleType popSample (int channel) noexcept override
    {
        const auto result = interpolateSample (channel);
        DelayLine::incrementReadPointer (channel);
        return result;
    }

    void incrementReadPointer (int channel) noexcept override
    {
        auto& pos = this->readPos[(size_t) channel];
        pos = pos == 0 ? totalSize - 1 : pos - 1;
    }

    /**
        Delays a block by the current integer delay: every input sample is
        pushed and one sample popped, channel by channel. A bypassed context
        copies its input to its output and leaves the ring untouched, so the
        delayed signal resumes where it stopped.
    */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        static_assert (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::None>,
                       "Block processing is only provided for integer delays");

        const auto& inputBlock = context.getInputBlock();
        auto& outputBlock = context.getOutputBlock();

        if (context.isBypassed)
        {
            if (context.usesSeparateInputAndOutputBlocks())
                outputBlock.copyFrom (inputBlock);
            return;
        }

        jassert (inputBlock.getNumChannels() == outputBlock.getNumChannels());
        jassert (inputBlock.getNumSamples() == outputBlock.getNumSamples());

        const auto numSamples = outputBlock.getNumSamples();
        const auto currentDelay = delayInt.load (std::memory_order_relaxed);
        for (size_t ch = 0; ch < outputBlock.getNumChannels(); ++ch)
        {
            const auto* input = inputBlock.getChannelPointer (ch);
            auto* output = outputBlock.getChannelPointer (ch);

            // A delay of 0 with the pointers in step (as block use keeps them)
            // returns each sample as it is pushed: the block is copied and the
            // ring written in runs, as the loop below would leave it.
            if (currentDelay == 0 && this->readPos[ch] == this->writePos[ch])
            {
                if (output != input)
                    std::copy (input, input + numSamples, output);
                writeRunsBackwards ((int) ch, input, (int) numSamples);
                continue;
            }

            for (size_t i = 0; i < numSamples; ++i)
            {
                DelayLine::pushSample ((int) ch, input[i]);
                output[i] = DelayLine::popSample ((int) ch);
            }
        }
    }

private:
    /** Samples of zeros after each channel's mirrored ring, read by Lagrange windows near the maximum delay. */
    static constexpr int guardSamples = 2;

    /** Pushes numSamples samples (and moves the read pointer with them), in runs between the ring's wraps. */
    void writeRunsBackwards (int channel, const SampleType* input, int numSamples) noexcept
    {
        auto* data = bufferPtrs[(size_t) channel];
        auto pos = this->writePos[(size_t) channel];
        for (int done = 0; done < numSamples;)
        {
            const auto run = std::min (numSamples - done, pos + 1);
            // Sample k of the run goes to pos - k: the run lands reversed.
            std::reverse_copy (input + done, input + done + run, data + pos - run + 1);
            std::reverse_copy (input + done, input + done + run, data + pos - run + 1 + totalSize);
            done += run;
            pos -= run;
            if (pos < 0)
                pos = totalSize - 1;
        }
        this->writePos[(size_t) channel] = pos;
        this->readPos[(size_t) channel] = pos;
    }

    SampleType interpolateSample (int channel) noexcept
    {
        jassert (channel >= 0 && channel < (int) bufferPtrs.size());
        const auto* x = bufferPtrs[(size_t) channel]
                        + this->readPos[(size_t) channel]
                        + delayInt.load (std::memory_order_relaxed);

        if constexpr (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::None>)
        {
            return x[0];
        }
        else if constexpr (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::Lagrange3rd>)
        {
            const auto f = delayFrac.load (std::memory_order_relaxed);
            const auto d1 = f - 1.0f;
            const auto d2 = f - 2.0f;
            const auto d3 = f - 3.0f;

            const auto l0 = -d1 * d2 * d3 / 6.0f;
            const auto l1 = f * d2 * d3 * 0.5f;
            const auto l2 = -f * d1 * d3 * 0.5f;
            const auto l3 = f * d1 * d2 / 6.0f;

            return x[0] * l0 + x[1] * l1 + x[2] * l2 + x[3] * l3;
        }
        else if constexpr (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::Lagrange5th>)
        {
            const auto f = delayFrac.load (std::memory_order_relaxed);
            const auto d1 = f - 1.0f;
            const auto d2 = f - 2.0f;
            const auto d3 = f - 3.0f;
            const auto d4 = f - 4.0f;
            const auto d5 = f - 5.0f;

            const auto l0 = -d1 * d2 * d3 * d4 * d5 / 120.0f;
            const auto l1 = f * d2 * d3 * d4 * d5 / 24.0f;
            const auto l2 = -f * d1 * d3 * d4 * d5 / 12.0f;
            const auto l3 = f * d1 * d2 * d4 * d5 / 12.0f;
            const auto l4 = -f * d1 * d2 * d3 * d5 / 24.0f;
            const auto l5 = f * d1 * d2 * d3 * d4 / 120.0f;

            return x[0] * l0 + x[1] * l1 + x[2] * l2 + x[3] * l3 + x[4] * l4 + x[5] * l5;
        }
        else
        {
            static_assert (std::is_same_v<InterpolationType, DelayLineInterpolationTypes::Thiran>,
                           "Unknown interpolation type");

            auto& state = this->v[(size_t) channel];
            const auto a = SampleType ((float) alpha.load (std::memory_order_relaxed));
            const SampleType y = a * (x[0] - state) + x[1];
            state = y;
            return y;
        }
    }

    /** (Re)takes the channel pointers; holding them means the storage may be written at any time. */
    void takeChannelPointers() noexcept;

    std::vector<SampleType*> bufferPtrs;

    std::atomic<float> delay { 0.0f };
    std::atomic<float> delayFrac { 0.0f };
    std::atomic<int> delayInt { 0 };

    const int totalSize;

    // The all-pass coefficient for the construction delay of 0 samples.
    std::atomic<double> alpha { 1.0 };
};

template <typename SampleType, typename InterpolationType>
void DelayLine<SampleType, InterpolationType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto numChannels = (size_t) spec.numChannels;

    this->bufferData.setMaxSize ((int) numChannels, 2 * totalSize + guardSamples);
    this->writePos.assign (numChannels, 0);
    this->readPos.assign (numChannels, 0);
    this->v.assign (numChannels, SampleType (0.0f));

    this->bufferData.clear();
    bufferPtrs.resize (numChannels);
    takeChannelPointers();
}

template <typename SampleType, typename InterpolationType>
void DelayLine<SampleType, InterpolationType>::releaseMemory()
{
    this->bufferData.setMaxSize (1, 0);
    this->writePos = {};
    this->readPos = {};
    this->v = {};
    bufferPtrs = {};
}

template <typename SampleType, typename InterpolationType>
void DelayLine<SampleType, InterpolationType>::reset() noexcept
{
    std::fill (this->writePos.begin(), this->writePos.end(), 0);
    std::fill (this->readPos.begin(), this->readPos.end(), 0);
    std::fill (this->v.begin(), this->v.end(), SampleType (0.0f));

    this->bufferData.clear();

    // Pushes write through the pointers taken at prepare, behind the buffer's
    // back; if the cleared flag stayed set, the next reset would skip the clear
    // and old samples would come back.
    takeChannelPointers();
}

template <typename SampleType, typename InterpolationType>
void DelayLine<SampleType, InterpolationType>::takeChannelPointers() noexcept
{
    for (size_t ch = 0; ch < bufferPtrs.size(); ++ch)
        bufferPtrs[ch] = this->bufferData.getWritePointer ((int) ch);
}

extern template class DelayLine<float, DelayLineInterpolationTypes::None>;
extern template class DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd>;
extern template class DelayLine<float, DelayLineInterpolationTypes::Lagrange5th>;
extern template class DelayLine<xsimd::batch<float, xsimd::sse2>, DelayLineInterpolationTypes::Thiran>;
} // namespace ferrox
