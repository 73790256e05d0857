/*
 * Rectifies a block, averages its channels into the output array and runs a one-pole follower over
 * that array in place. prepare() derives expFactor from the sample rate and setParameters() turns
 * it into the two coefficients, so prepare() comes first and the times must be set again after a
 * rate change. The per-sample, constant-input and block paths share yOld and increasing, so each
 * resumes where the last one stopped.
 */
#include "LevelDetector.h"

#include <xsimd/xsimd.hpp>

#include <cmath>

namespace ferrox
{
template <typename SampleType>
void LevelDetector<SampleType>::prepare (double sampleRate, int maxBlockSize)
{
    // Minus the sample period in milliseconds: at 48000 Hz and a 10 ms time the exponent is
    // -0.00208, giving a coefficient of about 0.00208.
    expFactor = (SampleType) -1000 / (SampleType) sampleRate;
    scratch.setMaxSize (1, maxBlockSize);
    yOld = (SampleType) 0;
    increasing = true;
}

template <typename SampleType>
SampleType LevelDetector<SampleType>::computeCoefficient (SampleType timeMs) const noexcept
{
    // 1 - exp (expFactor / t) tends to 1 as t tends to 0, so a zero time means
    // "jump to the input": the follower must not freeze in that direction.
    if (timeMs < (SampleType) 0.001)
        return (SampleType) 1;

    return (SampleType) 1 - std::exp (expFactor / timeMs);
}

template <typename SampleType>
void LevelDetector<SampleType>::setParameters (SampleType attackTimeMs, SampleType releaseTimeMs)
{
    attackCoeff = computeCoefficient (attackTimeMs);
    releaseCoeff = computeCoefficient (releaseTimeMs);
}

template <typename SampleType>
SampleType LevelDetector<SampleType>::processConstant (SampleType x, int numSteps) noexcept
{
    auto y = yOld;
    auto rising = increasing;
    for (int i = 0; i < numSteps; ++i)
    {
        const auto next = y + (x - y) * (rising ? attackCoeff : releaseCoeff);
        // A falling step that no longer moves the level is a fixed point:
        // every further step repeats it exactly, so the run ends here.
        if (next == y && ! rising)
            break;
        // An unchanged level counts as falling. A rising step that stalls therefore does not end
        // the run, since the release coefficient may still move y on the next step.
        rising = next > y;
        y = next;
    }
    yOld = y;
    increasing = rising;
    return y;
}

template <typename SampleType>
SampleType LevelDetector<SampleType>::processSample (SampleType x) noexcept
{
    const auto coeff = increasing ? attackCoeff : releaseCoeff;
    const auto y = yOld + (x - yOld) * coeff;
    increasing = y > yOld;
    yOld = y;
    return y;
}

template <typename SampleType>
void LevelDetector<SampleType>::processBlock (const BlockViewT<SampleType>& block, SampleType* output) noexcept
{
    const auto numSamples = block.numSamples;
    const auto numChannels = block.numChannels;
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Channel 0 is rectified straight into output, so output must not overlap the later channels,
    // which are read afterwards.
    const auto* first = block.getReadPointer (0);
    for (int n = 0; n < numSamples; ++n)
        output[n] = std::abs (first[n]);

    if (numChannels > 1)
    {
        scratch.setCurrentSize (1, numSamples);
        auto* rectified = scratch.getWritePointer (0);

        for (int ch = 1; ch < numChannels; ++ch)
        {
            const auto* in = block.getReadPointer (ch);
            for (int n = 0; n < numSamples; ++n)
                rectified[n] = std::abs (in[n]);
            for (int n = 0; n < numSamples; ++n)
                output[n] += rectified[n];
        }

        using Batch = xsimd::batch<SampleType, xsimd::sse2>;
        constexpr auto laneCount = (int) Batch::size;
        const auto scale = (SampleType) 1 / (SampleType) numChannels;
        // With four float lanes, 10 samples give 8 in vectors and 2 in the scalar loop.
        const auto vectorEnd = numSamples - numSamples % laneCount;

        int n = 0;
        for (; n < vectorEnd; n += laneCount)
            (Batch::load_unaligned (output + n) * scale).store_unaligned (output + n);
        for (; n < numSamples; ++n)
            output[n] *= scale;
    }

    // The qualified name bypasses virtual dispatch, so an override of processSample() does not
    // affect blocks.
    for (int n = 0; n < numSamples; ++n)
        output[n] = LevelDetector::processSample (output[n]);
}

template class LevelDetector<float>;
} // namespace ferrox
