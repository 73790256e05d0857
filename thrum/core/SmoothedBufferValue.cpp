/*
 * Turns a block's single control value into per-sample values in the buffer. A value comes from
 * the caller or from readSource, passes through mapping, becomes the smoother's target and is then
 * either ramped to or written as a constant. The set-up methods all end with the smoother settled
 * at its target, so a ramp starts only in process(). prepare() has to come before process(),
 * because it alone sizes the buffer.
 */
#include "SmoothedBufferValue.h"

#include "FloatCompare.h"

namespace ferrox
{
template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::attachParameter (const FloatParameter* param)
{
    // At most one source pointer is set at a time: readSource looks at rawSource first, so a raw
    // pointer left behind would hide the parameter.
    rawSource = nullptr;
    parameterSource = param;
    reset();
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::attachParameter (const std::atomic<float>* rawValue)
{
    parameterSource = nullptr;
    rawSource = rawValue;
    reset();
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::setRampLengthSeconds (double rampLengthSecondsToUse)
{
    rampLengthSeconds = rampLengthSecondsToUse;
    reset();
    smoother.reset (sampleRate, rampLengthSeconds);
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::prepare (double sampleRateToUse, int maximumBlockSize)
{
    sampleRate = sampleRateToUse;
    buffer.resize ((size_t) maximumBlockSize, T (0));
    // The ramp is counted in samples, so a new rate needs a new count: 0.05 s at 48000 Hz is 2400
    // samples, which blocks of 512 finish within the fifth.
    smoother.reset (sampleRate, rampLengthSeconds);
    reset();
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::reset()
{
    T value {};
    if (readSource (value))
    {
        resetTo (value);
        return;
    }

    // Without a source the present value is already mapped: settle on it as it
    // is, since mapping it again would change it (dB -> gain applied twice).
    smoother.setCurrentAndTargetValue (smoother.getCurrentValue());
    ramping = false;
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::process (T value, int numSamples)
{
    jassert ((size_t) numSamples <= buffer.size()); // the buffer is sized in prepare() only

    const auto mappedValue = mapping (value);

    // Rounding noise in a repeated value must not restart the ramp.
    if (! isApproximatelyEqual (mappedValue, smoother.getTargetValue()))
        smoother.setTargetValue (mappedValue);

    if (smoother.isSmoothing())
    {
        ramping = true;
        // A ramp that ends inside the block still leaves ramping true; getNextValue() gives the
        // target for the remaining samples.
        for (int n = 0; n < numSamples; ++n)
            buffer[(size_t) n] = smoother.getNextValue();
    }
    else
    {
        ramping = false;
        std::fill (buffer.begin(), buffer.begin() + numSamples, mappedValue);
    }
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::process (int numSamples)
{
    T value {};
    if (readSource (value))
        process (value, numSamples);
}

template <typename T, typename SmoothingType>
void SmoothedBufferValue<T, SmoothingType>::resetTo (T sourceValue)
{
    smoother.setCurrentAndTargetValue (mapping (sourceValue));
    ramping = false;
}

template <typename T, typename SmoothingType>
bool SmoothedBufferValue<T, SmoothingType>::readSource (T& value) const noexcept
{
    if (rawSource != nullptr)
    {
        value = static_cast<T> (rawSource->load (std::memory_order_relaxed));
        return true;
    }

    if (parameterSource != nullptr)
    {
        value = static_cast<T> (parameterSource->getCurrentValue());
        return true;
    }

    return false;
}

// The bodies are visible only here, so another type pair needs a line here and in the header.
template class SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear>;
template class SmoothedBufferValue<double, juce::ValueSmoothingTypes::Linear>;
template class SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative>;
} // namespace ferrox
