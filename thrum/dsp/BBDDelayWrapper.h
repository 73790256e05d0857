#pragma once

#include "BucketBrigadeLine.h"
#include "DelayLineBase.h"

namespace ferrox::BBD
{
/**
    A bucket-brigade delay behind the common delay interface, one chip per
    channel, so that a processor can swap it for an interpolating delay line.

    The chip has no read position of its own: pushSample() only stores the
    input, and the one-argument popSample() runs the chip clock over one sample
    period. Reading at an explicit delay or moving a read pointer has no meaning
    here; those operations do nothing.

    Call setDelay() after prepare() and before the first popSample() (until
    then the clock's filter rotations are zero), and updateFilterCoefficients()
    once per block.

    The second template argument is reserved; every instance uses 0.
*/
template <size_t STAGES, int Variant = 0>
class BBDDelayWrapper : public DelayLineBase<float>
{
public:
    BBDDelayWrapper() = default;

    /** Sets every chip's clock for a delay in samples (not clamped). */
    void setDelay (float newDelayInSamples) noexcept override
    {
        delay = newDelayInSamples;
        for (auto& line : lines)
            line.setDelayTime (newDelayInSamples / sampleRate);
    }

    [[nodiscard]] float getDelay() const noexcept override { return delay; }

    /** Rebuilds one silent chip per channel at the new rate. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;

    void releaseMemory() override;

    /** Empties every chip's buckets; filter states, output memory and clock phase stay. */
    void reset() noexcept override
    {
        for (auto& line : lines)
            line.reset();
    }

    /**
        Silences every chip completely, as a new prepare() would, without
        allocating: buckets, filter states, the held output, the clock phase
        and the stored inputs. The delay and filter coefficients stay.
    */
    void clear() noexcept
    {
        for (auto& line : lines)
            line.clear();
        std::fill (inputs.begin(), inputs.end(), 0.0f);
    }

    void pushSample (int channel, float sample) noexcept override
    {
        jassert (channel >= 0 && channel < (int) inputs.size());
        inputs[(size_t) channel] = sample;
    }

    float popSample (int, float, bool) noexcept override { return 0.0f; }

    float popSample (int channel) noexcept override
    {
        jassert (channel >= 0 && channel < (int) lines.size());
        return lines[(size_t) channel].process (inputs[(size_t) channel]);
    }

    void incrementReadPointer (int) noexcept override {}

    /** Moves the input filter's poles to filterFreqHz / 9900 and the output filter's to filterFreqHz / 9500 of their prototype positions. */
    void updateFilterCoefficients (float filterFreqHz) noexcept
    {
        const auto inputFreqFactor = filterFreqHz / 9900.0f;
        const auto outputFreqFactor = filterFreqHz / 9500.0f;
        for (auto& line : lines)
            line.calcCoefs (inputFreqFactor, outputFreqFactor);
    }

private:
    float delay = 1.0f;
    float sampleRate = 48000.0f;

    std::vector<BucketBrigadeLine<STAGES>> lines;
    std::vector<float> inputs;
};

template <size_t STAGES, int Variant>
void BBDDelayWrapper<STAGES, Variant>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    inputs.resize ((size_t) spec.numChannels, 0.0f);

    lines.clear();
    lines.reserve ((size_t) spec.numChannels);
    for (uint32_t ch = 0; ch < spec.numChannels; ++ch)
        lines.emplace_back (sampleRate);
}

template <size_t STAGES, int Variant>
void BBDDelayWrapper<STAGES, Variant>::releaseMemory()
{
    inputs.clear();
    inputs.shrink_to_fit();
    lines.clear();
    lines.shrink_to_fit();
}

extern template class BBDDelayWrapper<1024, 0>;
extern template class BBDDelayWrapper<65536, 0>;
} // namespace ferrox::BBD
