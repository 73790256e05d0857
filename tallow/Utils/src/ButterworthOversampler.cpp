/*
 * Carries a stereo block through zero-stuffing, filtering and gain in one pair of buffers that
 * both directions share. upsample sets the factor, frame count and length that the filter passes,
 * the gain and downsample then read, so a round trip is upsample, the caller's work in place, then
 * downsample. prepare replaces the buffers when it grows them, so it belongs before a round trip,
 * not inside one. Each channel has its own recursive state for each direction.
 */
#include <tallow/Utils/src/ButterworthOversampler.hpp>

#include <algorithm>
#include <new>

START_NAMESPACE_DISTRHO

ButterworthOversampler::ButterworthOversampler()
    : buffers (new Buffers { std::unique_ptr<float[]> (new float[512]()), std::unique_ptr<float[]> (new float[512]()) })
{
}

ButterworthOversampler::~ButterworthOversampler() = default;

void ButterworthOversampler::prepare (uint32_t maxHostFrames)
{
    // The product is formed in 64 bits because a large frame count times 16 can wrap 32. A host
    // block of 512 frames needs 8192 samples per channel.
    const uint64_t wanted = static_cast<uint64_t> (maxHostFrames) * maxFactor;
    if (wanted <= capacity || wanted > UINT32_MAX)
        return;

    // If memory runs out the old buffers stay, and callers split blocks to fit them.
    std::unique_ptr<float[]> left (new (std::nothrow) float[wanted]());
    std::unique_ptr<float[]> right (new (std::nothrow) float[wanted]());
    if (left == nullptr || right == nullptr)
        return;

    // Both allocations have succeeded by now, so the two channels cannot end up with different
    // sizes. Pointers taken earlier from getWorkBuffers dangle after this.
    buffers->left = std::move (left);
    buffers->right = std::move (right);
    capacity = static_cast<uint32_t> (wanted);
    length = std::min (length, capacity);
}

uint32_t ButterworthOversampler::getMaxFrames (int forFactor) const noexcept
{
    // Clamping also rules out a division by zero. The initial 512 samples hold 32 host frames at
    // factor 16.
    return capacity / static_cast<uint32_t> (std::clamp (forFactor, 1, maxFactor));
}

float ButterworthOversampler::cutoffFor (double sampleRateHz) noexcept
{
    // At 44100 Hz the first term wins, 18050 against 17640; at 32000 Hz the second does, 12800
    // against 12000.
    return static_cast<float> (std::max (sampleRateHz * 0.5 - 4000.0, sampleRateHz * 0.4));
}

void ButterworthOversampler::redesign (double oversampledRateHz, double hostRateHz) noexcept
{
    rate = oversampledRateHz;

    // The denormal offsets keep their phase; only the recursive state goes.
    for (auto* states : { upState, downState })
        for (int ch = 0; ch < 2; ++ch)
            for (auto& stage : states[ch].stages)
                stage[0] = stage[1] = 0.0;

    cutoff = cutoffFor (hostRateHz);
    upFilter.setup (filterOrder, rate, cutoff);
    downFilter.setup (filterOrder, rate, cutoff);
}

ButterworthOversampler::WorkBuffers ButterworthOversampler::upsample (int newFactor, uint32_t numFrames, double sampleRateHz,
                                                                      const float* inputLeft, const float* inputRight) noexcept
{
    newFactor = std::clamp (newFactor, 1, maxFactor);

    const double oversampledRate = newFactor * sampleRateHz;
    // The oversampled rate alone cannot tell every change: 2 x 96000 equals 4 x 48000, yet the
    // cutoffs differ. The initial factor of -1 forces a design on the first call.
    if (oversampledRate != rate || newFactor != factor)
    {
        factor = newFactor;
        redesign (oversampledRate, sampleRateHz);
    }

    if (numFrames > getMaxFrames (newFactor))
    {
        d_safe_assert ("frames <= getMaxFrames (factor)", __FILE__, __LINE__);
        // downsample will write just this shortened count, leaving the rest of the caller's
        // outputs untouched.
        numFrames = getMaxFrames (newFactor);
    }

    factor = newFactor;
    frames = numFrames;
    length = static_cast<uint32_t> (factor) * frames;

    const float* inputs[2] = { inputLeft, inputRight };
    float* work[2] = { buffers->left.get(), buffers->right.get() };
    for (int ch = 0; ch < 2; ++ch)
    {
        // The buffers still hold the previous block, so the gaps must be zeroed. At factor 4, two
        // frames land at indices 0 and 4 of 8 samples.
        std::fill (work[ch], work[ch] + length, 0.0f);
        for (uint32_t j = 0; j < frames; ++j)
            work[ch][j * static_cast<uint32_t> (factor)] = inputs[ch][j];
    }

    if (factor > 1)
    {
        filterUp();
        applyGain();
    }

    return getWorkBuffers();
}

void ButterworthOversampler::downsample (float* outputLeft, float* outputRight) noexcept
{
    if (factor > 1)
        filterDown();

    // The factor is -1 until the first upsample, which would make a useless step.
    const auto step = static_cast<uint32_t> (std::max (factor, 1));
    float* outputs[2] = { outputLeft, outputRight };
    const float* work[2] = { buffers->left.get(), buffers->right.get() };
    for (int ch = 0; ch < 2; ++ch)
        for (uint32_t j = 0; j < frames; ++j)
            outputs[ch][j] = work[ch][j * step];
}

void ButterworthOversampler::filterUp() noexcept
{
    filterPass (upFilter, upState[0], buffers->left.get(), length);
    filterPass (upFilter, upState[1], buffers->right.get(), length);
}

void ButterworthOversampler::filterDown() noexcept
{
    filterPass (downFilter, downState[0], buffers->left.get(), length);
    filterPass (downFilter, downState[1], buffers->right.get(), length);
}

void ButterworthOversampler::applyGain() noexcept
{
    const auto gain = static_cast<float> (factor);
    for (auto* channel : { buffers->left.get(), buffers->right.get() })
        for (uint32_t i = 0; i < length; ++i)
            channel[i] *= gain;
}

void ButterworthOversampler::filterPass (const ButterworthLowpass& filter, ChannelState& state,
                                         float* samples, uint32_t count) noexcept
{
    const int numSections = filter.getNumSections();

    for (uint32_t i = 0; i < count; ++i)
    {
        // An offset far below hearing, alternating in sign, keeps the
        // recursive state out of the denormal range on silence.
        state.denormalOffset = -state.denormalOffset;
        double value = samples[i] + state.denormalOffset;

        for (int k = 0; k < numSections; ++k)
        {
            const auto& c = filter.getSection (k);
            double& s1 = state.stages[k][0];
            double& s2 = state.stages[k][1];

            // Direct form II: s1 and s2 hold v from one and two samples ago, and one pair serves
            // both the recursive and the output sums. s2 must take the old s1 before s1 is
            // overwritten.
            const double v = value - c.a1 * s1 - c.a2 * s2;
            value = c.b0 * v + c.b1 * s1 + c.b2 * s2;
            s2 = s1;
            s1 = v;
        }

        samples[i] = static_cast<float> (value);
    }
}

END_NAMESPACE_DISTRHO
