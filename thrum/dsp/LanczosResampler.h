#pragma once

#include "BaseResampler.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ferrox::ResamplingTypes
{
/**
    The windowed-sinc (Lanczos) interpolation kernel tabulated for every
    fractional read offset, so the resampler never evaluates a sine at run
    time. Row t holds the weights of the filterWidth taps for an offset of
    t / resolution samples; the slope table holds the step to the next row so
    offsets between rows are interpolated linearly.

    The tables are shared by every resampler of the process: get() builds
    them on first use, and C++ guarantees that the build runs once even when
    two threads construct their first resampler at the same time.
*/
template <size_t numLobes>
struct LanczosKernelTables
{
    static constexpr size_t filterWidth = 2 * numLobes;
    static constexpr size_t resolution = 16384;

    static_assert (filterWidth % 4 == 0, "rows are read as whole four-float vectors");

    alignas (16) float kernel[resolution + 1][filterWidth];
    alignas (16) float slope[resolution + 1][filterWidth];

    static const LanczosKernelTables& get()
    {
        static const LanczosKernelTables tables;
        return tables;
    }

    /** The Lanczos kernel with numLobes lobes, evaluated in double. */
    static double lanczos (double x) noexcept
    {
        constexpr double pi = 3.141592653589793;
        constexpr double piSquared = 9.869604401089358;
        constexpr double lobes = (double) numLobes;

        if (std::abs (x) < 1.0e-7)
            return 1.0;
        return lobes * std::sin (pi * x) * std::sin ((x * pi) * (1.0 / lobes)) / (piSquared * x * x);
    }

private:
    LanczosKernelTables() noexcept
    {
        // Row `resolution` is the kernel at an offset of a whole sample, i.e. the
        // row-0 weights moved one tap down. An exact integer read position lands
        // there, so it must continue the rows below it rather than wrap to row 0:
        // a wrapped row would read such positions one sample late, and at ratios
        // like 2 or 0.5 every other output would jump back and forth in time.
        for (size_t t = 0; t <= resolution; ++t)
            for (size_t k = 0; k < filterWidth; ++k)
                kernel[t][k] = (float) lanczos ((double) k + (double) t / (double) resolution - (double) numLobes);

        for (size_t t = 0; t < resolution; ++t)
            for (size_t k = 0; k < filterWidth; ++k)
                slope[t][k] = kernel[t + 1][k] - kernel[t][k];

        // Only reached with a zero fraction, so its slope is never weighted.
        std::fill (std::begin (slope[resolution]), std::end (slope[resolution]), 0.0f);
    }
};

/**
    A table-driven Lanczos resampler: every input sample is pushed into a
    mirrored ring, and output samples are interpolated at a read time that
    advances by 1 / ratio input samples per output sample.

    The ring holds every sample twice (at i and i + ringLength) so the
    filterWidth-tap window starting anywhere in the first half is contiguous
    and can be read with plain vector loads. Input is consumed in passes of at
    most half the ring, so a pass never overwrites samples still to be read.

    Output is withheld until more than numLobes + 1 input samples lie ahead of
    the read time: a fresh resampler at ratio 1 returns n - 9 samples from its
    first pass of n and n from every later one, delayed by one whole sample.
*/
template <size_t ringLength, size_t numLobes>
class LanczosResampler : public BaseResampler
{
public:
    using Tables = LanczosKernelTables<numLobes>;

    static constexpr size_t ringMask = ringLength - 1;
    static constexpr size_t filterWidth = Tables::filterWidth;
    static constexpr size_t maxSamplesPerPass = ringLength / 2;

    static_assert ((ringLength & ringMask) == 0, "the ring length must be a power of two");

    LanczosResampler() noexcept : tables (&Tables::get())
    {
        std::fill (std::begin (ringBuffer), std::end (ringBuffer), 0.0f);
    }

    /** Sets the ratio and clears the history; the sample rate itself plays no part here. */
    void prepare (double /*sampleRate*/, double resampleRatio) override
    {
        ratio = resampleRatio;
        inputPhaseStep = 1.0;
        outputPhaseStep = 1.0 / resampleRatio;
        reset();
    }

    /** Returns to silence with the read and write times together; the write position is kept. */
    void reset() override
    {
        inputPhase = 0.0;
        outputPhase = 0.0;
        std::fill (std::begin (ringBuffer), std::end (ringBuffer), 0.0f);
    }

    void setResampleRatio (float newRatio) override
    {
        ratio = (double) newRatio;
        outputPhaseStep = 1.0 / ratio;
    }

    [[nodiscard]] float getResampleRatio() const noexcept override { return (float) ratio; }

    /**
        Consumes numSamples and returns the number of samples written. The
        output needs room for trunc(numSamples x ratio) + 1 samples for each
        pass of at most maxSamplesPerPass inputs.
    */
    size_t process (const float* input, float* output, size_t numSamples) noexcept override
    {
        if (numSamples > maxSamplesPerPass)
        {
            size_t produced = 0;
            for (size_t done = 0; done < numSamples;)
            {
                const auto chunk = std::min (maxSamplesPerPass, numSamples - done);
                produced += process (input + done, output + produced, chunk);
                done += chunk;
            }
            return produced;
        }

        // Keep both phases small so their doubles never lose the fraction.
        inputPhase -= outputPhase;
        outputPhase = 0.0;

        for (size_t i = 0; i < numSamples; ++i)
        {
            ringBuffer[writeIndex] = input[i];
            ringBuffer[writeIndex + (int) ringLength] = input[i];
            writeIndex = (writeIndex + 1) & (int) ringMask;
            inputPhase += inputPhaseStep;
        }

        const auto maxOut = (size_t) ((double) numSamples * ratio) + 1;
        constexpr auto lookAhead = (double) (numLobes + 1);

        size_t produced = 0;
        while (produced < maxOut && (inputPhase - outputPhase) > lookAhead)
        {
            output[produced] = read (inputPhase - outputPhase);
            outputPhase += outputPhaseStep;
            ++produced;
        }
        return produced;
    }

private:
    using Vec = xsimd::batch<float, xsimd::sse2>;
    static constexpr size_t lanes = Vec::size;

    /** The input interpolated `back` samples before the write position. */
    float read (double back) const noexcept
    {
        const double position = (double) writeIndex - back;
        const double whole = std::floor (position);
        const double offset = 1.0 - (position - whole); // in (0, 1]

        auto idx = (int) whole & (int) ringMask;
        if (idx <= (int) numLobes)
            idx += (int) ringLength;

        const double tablePosition = offset * (double) Tables::resolution;
        const auto row = (size_t) tablePosition;
        const Vec fraction ((float) (tablePosition - (double) row));

        const float* kernelRow = tables->kernel[row];
        const float* slopeRow = tables->slope[row];
        const float* taps = ringBuffer + idx - (int) numLobes;

        Vec sum (0.0f);
        for (size_t k = 0; k < filterWidth; k += lanes)
        {
            const auto weights = Vec::load_aligned (kernelRow + k) + Vec::load_aligned (slopeRow + k) * fraction;
            sum += weights * Vec::load_unaligned (taps + k);
        }

        alignas (16) float lane[lanes];
        sum.store_aligned (lane);
        return (lane[1] + lane[3]) + (lane[0] + lane[2]);
    }

    float ringBuffer[2 * ringLength];
    int writeIndex = 0;
    double inputPhase = 0.0;
    double outputPhase = 0.0;
    double inputPhaseStep = 0.0;
    double outputPhaseStep = 0.0;
    double ratio = 1.0;
    const Tables* tables;
};

extern template struct LanczosKernelTables<8>;
extern template class LanczosResampler<8192, 8>;
} // namespace ferrox::ResamplingTypes
