/*
 * Holds the constants of the filter banks on either side of the buckets and turns them into
 * per-sample coefficients. Construction only loads roots and poles, so calcCoefs() has to run
 * next, then setFrequency(), which reads the pole angle. Each calcCoefs() also replaces the
 * running Gcalc using the line's current chip time, while the input states x carry on.
 */
#include "BBDFilterBank.h"

namespace ferrox::BBD
{
namespace
{
    SIMDComplex makeComplex (const float (&re)[4], const float (&im)[4]) noexcept
    {
        return { FloatVec::load_unaligned (re), FloatVec::load_unaligned (im) };
    }

    // Residues and poles (radians per second) of the chip's input and output
    // filters, one lane per section; lanes 0/1 and 2/3 are conjugate pairs.
    constexpr float inputRootsRe[4] = { -10329.2715f, -10329.2715f, 366.99057f, 366.99057f };
    constexpr float inputRootsIm[4] = { -329.84799f, 329.84799f, -1811.4318f, 1811.4318f };
    constexpr float inputPolesRe[4] = { -55482.0f, -55482.0f, -26292.0f, -26292.0f };
    constexpr float inputPolesIm[4] = { -25082.0f, 25082.0f, -59437.0f, 59437.0f };

    // The real parts sum to about 2.607, so getDirectGain() gives about -2.607.
    constexpr float outputRootsRe[4] = { 0.87299985f, 0.87299985f, 0.43052265f, 0.43052265f };
    constexpr float outputRootsIm[4] = { 1.5709083f, -1.5709083f, -0.041702323f, 0.041702323f };
    constexpr float outputPolesRe[4] = { -51468.0f, -51468.0f, -26276.0f, -26276.0f };
    constexpr float outputPolesIm[4] = { -21437.0f, 21437.0f, -59699.0f, 59699.0f };
} // namespace

BBDInputFilters::BBDInputFilters (float sampleTime) noexcept
    : roots (makeComplex (inputRootsRe, inputRootsIm)),
      poles (makeComplex (inputPolesRe, inputPolesIm)),
      Ts (sampleTime)
{
}

void BBDInputFilters::calcCoefs (float freqFactor, float tn) noexcept
{
    // Scaling residues and poles alike keeps each section's root-to-pole ratio, and so its DC
    // gain.
    rootCorr = roots * FloatVec (freqFactor);
    // At 48 kHz and factor 1, lane 0 shrinks by exp(-55482 / 48000), about 0.315, per sample.
    poleCorr = complexExp (poles * FloatVec (Ts) * FloatVec (freqFactor));
    // Aplus keeps its old rotation until setFrequency() runs again.
    poleCorrAngle = complexArg (poleCorr);
    gcoefs = rootCorr * FloatVec (Ts);
    Gcalc = gcoefs * complexPow (poleCorr, tn);
}

BBDOutputFilters::BBDOutputFilters (float sampleTime) noexcept
    : roots (makeComplex (outputRootsRe, outputRootsIm)),
      poles (makeComplex (outputPolesRe, outputPolesIm)),
      Ts (sampleTime)
{
}

void BBDOutputFilters::calcCoefs (float freqFactor, float tn) noexcept
{
    poleCorr = complexExp (poles * FloatVec (Ts) * FloatVec (freqFactor));
    poleCorrAngle = complexArg (poleCorr);
    // The roots stay unscaled here; the line reads its direct gain from them once, at
    // construction.
    gcoefs = roots * poleCorr;
    // With tn = 0 this is gcoefs * poleCorr, which BucketBrigadeLine::clear() repeats by hand;
    // keep the two in step.
    Gcalc = gcoefs * complexPow (poleCorr, 1.0f - tn);
}
} // namespace ferrox::BBD
