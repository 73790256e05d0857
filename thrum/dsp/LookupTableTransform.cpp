/*
 * Samples a function at evenly spaced inputs, then evaluates blocks by linear interpolation
 * between the stored points. initialise() sets the table together with the range, scaler and
 * offset that process() relies on, so it must finish first.
 */
#include "LookupTableTransform.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cassert>

namespace ferrox
{
template <typename FloatType>
void LookupTableTransform<FloatType>::initialise (const std::function<FloatType (FloatType)>& functionToApproximate,
                                                  FloatType minInput,
                                                  FloatType maxInput,
                                                  size_t numPoints)
{
    assert (numPoints >= 2 && maxInput > minInput);

    isInitialised.exchange (true);

    minInputValue = minInput;
    maxInputValue = maxInput;
    // Maps minInput to position 0 and maxInput to numPoints - 1: for -1 to 1 with 5 points, scaler
    // and offset are both 2, so 0.5 lands on entry 3.
    scaler = (FloatType) (numPoints - 1) / (maxInput - minInput);
    offset = -minInput * scaler;

    // Held only while filling, so the table keeps nothing the function refers to.
    const auto f = functionToApproximate;

    table.resize (numPoints + 1);
    for (size_t i = 0; i < numPoints; ++i)
    {
        const auto x = (maxInput - minInput) * (FloatType) i / (FloatType) (numPoints - 1) + minInput;
        // Rounding can push x slightly past an end, and f may be undefined there.
        table[i] = f (std::clamp (x, minInput, maxInput));
    }
    table[numPoints] = table[numPoints - 1];
}

template <typename FloatType>
void LookupTableTransform<FloatType>::process (const FloatType* input, FloatType* output, int numSamples) const noexcept
{
    if (numSamples <= 0)
        return;

    // Clipping comes first because interpolate() uses the position as an index without checking
    // it.
    juce::FloatVectorOperations::clip (output, input, minInputValue, maxInputValue, numSamples);
    juce::FloatVectorOperations::multiply (output, scaler, numSamples);
    juce::FloatVectorOperations::add (output, offset, numSamples);

    for (int n = 0; n < numSamples; ++n)
        output[n] = interpolate (output[n]);
}

template class LookupTableTransform<float>;
} // namespace ferrox
