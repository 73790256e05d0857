#pragma once

#include "BlockView.h"
#include "SampleBuffer.h"

namespace ferrox
{
/**
    One-pole attack/release level follower. Each step moves the output towards
    the input by the attack coefficient while the output is rising and by the
    release coefficient while it is falling, so a step input is followed with
    the time constant of the matching direction.

    processSample() follows its input as it is; processBlock() first takes the
    absolute value, averaged over the channels, so it follows the signal level.
*/
template <typename SampleType>
class LevelDetector
{
public:
    LevelDetector() = default;
    virtual ~LevelDetector() = default;

    /** Sizes the scratch channel for blocks of up to maxBlockSize samples and resets the follower. */
    void prepare (double sampleRate, int maxBlockSize);

    /**
        Sets the time constants: a step of the input is followed to 1 - 1/e of
        its height in the given time. A time of 0 (anything below 0.001 ms)
        makes the follower jump to the input at once in that direction.
    */
    void setParameters (SampleType attackTimeMs, SampleType releaseTimeMs);

    /** Puts the follower back to level 0, rising, without touching its coefficients or storage. */
    void reset() noexcept
    {
        yOld = (SampleType) 0;
        increasing = true;
    }

    /** One follower step on x itself (no rectification). */
    virtual SampleType processSample (SampleType x) noexcept;

    /**
        numSteps of this class's own follower step on the same x (what as many
        calls of LevelDetector::processSample give), in one loop rather than a
        call per step; returns the last output (x's level as it was for 0 steps).
    */
    SampleType processConstant (SampleType x, int numSteps) noexcept;

    /**
        Writes the follower output for every sample of the block into output
        (block.numSamples values), following the channel-averaged absolute
        value of the input. The state carries on into the next block.
    */
    void processBlock (const BlockViewT<SampleType>& block, SampleType* output) noexcept;

    [[nodiscard]] SampleType getAttackCoefficient() const noexcept { return attackCoeff; }
    [[nodiscard]] SampleType getReleaseCoefficient() const noexcept { return releaseCoeff; }
    [[nodiscard]] SampleType getExpFactor() const noexcept { return expFactor; }

private:
    SampleType computeCoefficient (SampleType timeMs) const noexcept;

    SampleType expFactor = (SampleType) 1;
    SampleType yOld = (SampleType) 0;
    bool increasing = true;
    SampleType attackCoeff = (SampleType) 1;
    SampleType releaseCoeff = (SampleType) 1;
    SampleBuffer<SampleType> scratch;
};

extern template class LevelDetector<float>;
} // namespace ferrox
