#pragma once

#include <thrum/dsp/WDFOmega.h>

#include <cmath>

namespace ferrox::opto
{
/**
    e^u in single precision for the optical cell: 2^(u log2 e) through a cubic
    in the fraction and the exponent field. Exactly 0 for u log2 e <= -126;
    the power of two stops at 2^127 above, so no argument gives infinity.
*/
inline float fastExp (float u) noexcept
{
    return ferrox::Omega::pow2ApproxWith (u * 1.442695f, [] (float f) {
        return 1.0f + 0.6954244f * f + (0.22630759f + 0.07826803f * f) * f * f;
    });
}

/**
    An optical cell: a light source on a light-dependent resistor. The level
    follows the input's magnitude through a one-pole response whose time
    constant is the attack time while the input is above the level and the
    release time otherwise, scaled by e^(levelSkew * level) so that the cell
    slows (or, for a negative skew, speeds up) as it gets brighter.

    The owner keeps the level in `state`, copies it into a local for a block,
    passes the local to process() for each sample and stores it back.
*/
struct VactrolModel
{
    float samplePeriod = 0.0f;  // seconds
    float state = 0.0f;         // the cell level, in units of the input magnitude
    float attackTime = 0.01f;   // seconds
    float releaseTime = 0.1f;   // seconds
    float levelSkew = 1.0f;

    /**
        One sample: solves y = a + (y0 - a) e^(-T / tau(y)) with
        tau(y) = tau0 e^(levelSkew y) by Newton's method from the previous
        level (at most four updates), leaves the new level in cellState and
        returns it.
    */
    static float process (const VactrolModel& params, float x, float& cellState) noexcept
    {
        const auto a = std::abs (x);
        const auto y0 = cellState;
        const auto tau0 = a > y0 ? params.attackTime : params.releaseTime;
        const auto delta = y0 - a;
        const auto period = params.samplePeriod;
        const auto skew = params.levelSkew;

        constexpr int maxUpdates = 4;
        constexpr float stepTolerance = 0.001f;

        auto y = y0;
        for (int update = 0; update < maxUpdates; ++update)
        {
            const auto tau = tau0 * fastExp (skew * y);
            const auto e = delta * fastExp (-period / tau);
            const auto f = a + e - y;
            // The derivative's first term goes to 0 with e: where e is 0 (a time
            // constant so short that tau * tau underflows) or tau overflows,
            // the product as written would be 0 * inf.
            const auto fPrime = e == 0.0f || ! std::isfinite (tau) ? -1.0f : (period / (tau * tau)) * (skew * tau) * e - 1.0f;
            const auto step = f / fPrime;
            y -= step;

            if (std::abs (step) <= stepTolerance)
                break;
        }

        cellState = y;
        return y;
    }

    /** Runs the cell over a block in place, carrying `state` from the block before. */
    void processBlock (float* levels, int numSamples) noexcept
    {
        auto cellState = state;
        for (int n = 0; n < numSamples; ++n)
            levels[n] = process (*this, levels[n], cellState);
        state = cellState;
    }

    /** Sets the sample period and starts the cell from darkness. */
    void prepare (double sampleRate) noexcept
    {
        samplePeriod = 1.0f / (float) sampleRate;
        state = 0.0f;
    }

    //==============================================================================
    // Each optical processor's law from its controls to the cell's time constants.

    /** The optical compressor, feed-forward: speed in [0, 1], opto in [-1, 1]. */
    void setCompressorSpeed (float speed, float opto) noexcept
    {
        attackTime = compressorAttackTime (speed);
        releaseTime = compressorReleaseTime (speed);
        levelSkew = 1.5f * opto;
    }

    /** The envelope detector: attack and release in milliseconds, skew in [-1, 1]. */
    void setDetectorTimes (float attackMs, float releaseMs, float skew) noexcept
    {
        attackTime = attackMs * 0.001f;
        releaseTime = releaseMs * 0.001f;
        levelSkew = 2.0f * skew;
    }

    /**
        The opto-coupled drives, speed in [0, 1]; the overdrive keeps the
        skew of 0 its prepare sets, the clipping distortion uses 1.
    */
    void setDriveSpeed (float speed) noexcept
    {
        attackTime = 0.005f * std::pow (200.0f, 1.0f - speed);
        releaseTime = 0.1f * std::pow (100.0f, 1.0f - speed);
    }

    /** The phaser's fixed cell, set once in prepare. */
    void setPhaserTimes() noexcept
    {
        attackTime = 0.0025f;
        releaseTime = 0.01f;
        levelSkew = 1.0f;
    }

    /** The compressor's attack law, 1 ms at speed 1 to about 500 ms at speed 0 (the feed-back solve shares it). */
    static float compressorAttackTime (float speed) noexcept { return 0.001f * std::pow (499.99997f, 1.0f - speed); }

    /** The compressor's release law, 100 ms at speed 1 to 5 s at speed 0. */
    static float compressorReleaseTime (float speed) noexcept { return 0.1f * std::pow (50.0f, 1.0f - speed); }
};
} // namespace ferrox::opto
