#pragma once

#include <cstddef>

namespace ferrox::ResamplingTypes
{
/**
    A single-channel sample-rate converter.

    The ratio is output rate over input rate (2.0 doubles the rate). process()
    consumes every input sample it is given and returns how many output
    samples it wrote, which may differ from block to block: callers that need
    fixed block lengths (see ResamplingStage) absorb the difference.

    Implementations must be real-time safe in process(); any allocation
    belongs in prepare().
*/
class BaseResampler
{
public:
    virtual ~BaseResampler() = default;

    /** Readies the resampler for a stream at sampleRate, converting by resampleRatio, and resets it. */
    virtual void prepare (double sampleRate, double resampleRatio) = 0;

    /** Clears the history so the next output starts from silence. */
    virtual void reset() = 0;

    /** Changes the conversion ratio without clearing the history. */
    virtual void setResampleRatio (float ratio) = 0;

    [[nodiscard]] virtual float getResampleRatio() const noexcept = 0;

    /** Consumes numSamples from input and returns the number of samples written to output. */
    virtual size_t process (const float* input, float* output, size_t numSamples) noexcept = 0;
};
} // namespace ferrox::ResamplingTypes
