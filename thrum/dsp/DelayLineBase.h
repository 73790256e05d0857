#pragma once

#include "SampleBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace ferrox
{
/**
    The interface shared by every delay of the library, so that a processor can
    hold an interpolating line or a bucket-brigade delay behind one pointer and
    switch between them at run time.

    The ring state lives here as well because the interpolating lines need it;
    delays that do not use a ring leave it empty.
*/
template <typename SampleType>
class DelayLineBase
{
public:
    DelayLineBase() = default;
    virtual ~DelayLineBase() = default;

    DelayLineBase (const DelayLineBase&) = delete;
    DelayLineBase& operator= (const DelayLineBase&) = delete;

    /** Sets the delay in samples; it is shared by every channel. */
    virtual void setDelay (float newDelayInSamples) noexcept = 0;

    /** Returns the delay in samples, as clamped by setDelay. */
    [[nodiscard]] virtual float getDelay() const noexcept = 0;

    /** Allocates and clears the state for the given channel count and rate. */
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Frees the storage; the delay must be prepared again before use. */
    virtual void releaseMemory() = 0;

    /** Returns the delay to silence. */
    virtual void reset() noexcept = 0;

    /** Writes one input sample of a channel. */
    virtual void pushSample (int channel, SampleType sample) noexcept = 0;

    /** Sets the delay (for every channel), then reads one sample of a channel. */
    virtual SampleType popSample (int channel, float delayInSamples, bool updateReadPointer) noexcept = 0;

    /** Reads one sample of a channel at the current delay. */
    virtual SampleType popSample (int channel) noexcept = 0;

    /** Moves a channel's read position on by one sample without reading. */
    virtual void incrementReadPointer (int channel) noexcept = 0;

protected:
    SampleBuffer<SampleType> bufferData;
    std::vector<SampleType> v;
    std::vector<int> writePos, readPos;
};
} // namespace ferrox
