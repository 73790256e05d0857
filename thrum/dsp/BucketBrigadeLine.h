#pragma once

#include "BBDFilterBank.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace ferrox::BBD
{
/**
    One channel of a bucket-brigade chip: STAGES charge buckets clocked at a
    rate that sets the delay, fed through the input filter bank and read
    through the output filter bank.

    The clock runs in chip time: every popped sample advances it by one sample
    period, running as many ticks as fall into that period. Ticks alternate
    between input (even) ticks, which store the filtered input into the next
    bucket, and output (odd) ticks, which take the oldest bucket and feed its
    step into the output bank. A value stored at an even tick is read back
    2 x STAGES + 1 ticks later.

    The ring is part of the line itself, so a line is one aligned block and
    processing never allocates.
*/
template <size_t STAGES>
class alignas (32) BucketBrigadeLine
{
public:
    /** A silent line at the given rate; the clock runs at 48 kHz until a delay is set. */
    explicit BucketBrigadeLine (float sampleRate)
        : Fs (sampleRate),
          Ts (1.0f / sampleRate),
          inputFilters (std::make_unique<BBDInputFilters> (Ts)),
          outputFilters (std::make_unique<BBDOutputFilters> (Ts)),
          H0 (outputFilters->getDirectGain())
    {
        reset();
        calcCoefs (1.0f, 1.0f);
    }

    /**
        Sets the clock so that the chip delay is about delaySeconds minus one
        sample period (the filters and the sample-rate hand-over make up the
        rest). At most about 100 ticks run per sample.
    */
    void setDelayTime (float delaySeconds) noexcept
    {
        const auto span = std::max (delaySeconds - Ts, Ts);
        tnStep = 1.0f / ((2.0f * (float) STAGES) / span);
        tnStep = std::max (tnStep, 0.01f * Ts);

        inputFilters->setFrequency (2.0f * tnStep);
        outputFilters->setFrequency (2.0f * tnStep);
    }

    /** Recomputes both banks with their poles scaled by the given factors. */
    void calcCoefs (float inputFreqFactor, float outputFreqFactor) noexcept
    {
        inputFilters->calcCoefs (inputFreqFactor, tn);
        outputFilters->calcCoefs (outputFreqFactor, tn);
    }

    /** Empties the buckets; the filter states and the clock phase stay. */
    void reset() noexcept
    {
        std::fill (buckets.begin(), buckets.end(), 0.0f);
        bucketIndex = 0;
    }

    /**
        Back to the silence of a freshly built line without reallocating:
        empty buckets, zeroed input filter states, no held output and the
        clock at the start of a sample period. The coefficients set last stay.
    */
    void clear() noexcept
    {
        reset();
        inputFilters->x = SIMDComplex {};
        yBBDOld = 0.0f;
        tn = 0.0f;
        evenOn = true;

        // The tick gains as calcCoefs() leaves them at a chip time of 0.
        inputFilters->Gcalc = inputFilters->gcoefs;
        outputFilters->Gcalc = outputFilters->gcoefs * outputFilters->poleCorr;
    }

    /** Runs the chip clock over one sample period with input u and returns the output sample. */
    float process (float u) noexcept
    {
        auto outputAccumulator = FloatVec (0.0f);

        while (tn < Ts)
        {
            if (evenOn)
            {
                buckets[(size_t) bucketIndex] = inputFilters->tick();
                if (++bucketIndex > STAGES)
                    bucketIndex = 0;
            }
            else
            {
                const auto y = buckets[(size_t) bucketIndex];
                const auto delta = y - yBBDOld;
                yBBDOld = y;
                outputAccumulator += outputFilters->tick (delta);
            }

            evenOn = ! evenOn;
            tn += tnStep;
        }
        tn -= Ts;

        inputFilters->process (u);

        return H0 * yBBDOld + sumLanes (outputAccumulator);
    }

private:
    float Fs;
    float Ts;
    float tnStep = 1.0f / 48000.0f;

    std::unique_ptr<BBDInputFilters> inputFilters;
    std::unique_ptr<BBDOutputFilters> outputFilters;
    float H0;

    std::array<float, STAGES + 1> buckets {};
    uint64_t bucketIndex = 0;

    float yBBDOld = 0.0f;
    float tn = 0.0f;
    bool evenOn = true;
};
} // namespace ferrox::BBD
