#pragma once

#include <tallow/Utils/src/ButterworthDesign.hpp>

#include <cstdint>
#include <memory>

START_NAMESPACE_DISTRHO

/**
    Raises a stereo block to 1, 2, 4, 8 or 16 times the host rate and brings
    it back, with an order-8 Butterworth low-pass on each side. It owns the
    work buffers in which the caller processes the oversampled block in place.

    Up: zero-stuffing, the up filter, then a gain of the factor to restore the
    level the zeros took away. Down: the down filter, then every factor-th
    sample. Filter state runs in double precision and survives from block to
    block, so consecutive blocks join without clicks; it is cleared only when
    the factor or the host rate changes, which also redesigns both filters.

    The work buffers are sized by prepare(), off the audio thread; upsample
    never allocates. A caller with more host frames than getMaxFrames() allows
    at its factor must split the block.
*/
class ButterworthOversampler
{
public:
    static constexpr int maxFactor = 16;
    static constexpr int filterOrder = 8;

    struct WorkBuffers
    {
        float* left;
        float* right;
    };

    ButterworthOversampler();
    ~ButterworthOversampler();

    /** Makes room for blocks of up to maxHostFrames at the largest factor; never shrinks. */
    void prepare (uint32_t maxHostFrames);

    /** The longest host block that fits the work buffers at a factor. */
    uint32_t getMaxFrames (int factor) const noexcept;

    /**
        Zero-stuffs, filters and amplifies both channels into the work buffers
        and returns them, holding factor * frames samples each. A frame count
        beyond getMaxFrames (factor) is reported and cut to it.
    */
    WorkBuffers upsample (int factor, uint32_t frames, double sampleRateHz,
                          const float* inputLeft, const float* inputRight) noexcept;

    /** Filters the work buffers and writes the frames of the last upsample call to the outputs. */
    void downsample (float* outputLeft, float* outputRight) noexcept;

    /** The three passes on their own, over the current length of both work buffers. */
    void filterUp() noexcept;
    void filterDown() noexcept;
    void applyGain() noexcept;

    WorkBuffers getWorkBuffers() const noexcept { return { buffers->left.get(), buffers->right.get() }; }
    int getFactor() const noexcept { return factor; }
    uint32_t getLength() const noexcept { return length; }
    uint32_t getCapacity() const noexcept { return capacity; }
    float getCutoffHz() const noexcept { return cutoff; }

    /**
        The cutoff for a host rate: 4 kHz below its Nyquist frequency, but
        never below 0.4 of the rate, which keeps the design valid at low rates.
    */
    static float cutoffFor (double sampleRateHz) noexcept;

private:
    struct ChannelState
    {
        double denormalOffset = 1.0e-8;
        double stages[ButterworthLowpass::maxSections][2] {};
    };

    struct Buffers
    {
        std::unique_ptr<float[]> left, right;
    };

    static void filterPass (const ButterworthLowpass& filter, ChannelState& state, float* samples, uint32_t count) noexcept;
    void redesign (double oversampledRateHz, double hostRateHz) noexcept;

    int factor = -1;
    double rate = 44100.0;
    uint32_t frames = 512;
    ButterworthLowpass upFilter;
    ChannelState upState[2];
    ButterworthLowpass downFilter;
    ChannelState downState[2];
    uint32_t capacity = 512;
    uint32_t length = 512;
    std::unique_ptr<Buffers> buffers;
    float cutoff = 0.0f;
};

END_NAMESPACE_DISTRHO
