#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ferrox::Reverb
{
/**
    First-order filter of one feedback-delay-network line, in transposed
    direct form II. The reverb computes the coefficients (a0 is 1 then) before
    it processes; the state has one element per channel, whose second value is
    the filter's memory.
*/
template <typename FloatType>
struct FirstOrderLineFilter
{
    FloatType a0 {}, a1 {}, b0 {}, b1 {};
    std::vector<std::array<FloatType, 2>> state;

    inline FloatType processSample (FloatType x, size_t channel = 0) noexcept
    {
        auto& s = state[channel][1];
        const auto y = b0 * x + s;
        s = b1 * x - a1 * y;
        return y;
    }

    /**
        Sets the shelf to gain gLow at DC and gHigh at Nyquist, with the
        transition where K = 1 / tan (pi transitionHz / sampleRate): the
        bilinear transform, pre-warped at the transition, of
        (gHigh s + gLow rho) / (s + rho), rho = sqrt (gHigh / gLow). Equal
        gains make it a plain gain. The state carries over.
    */
    void setShelf (FloatType gLow, FloatType gHigh, FloatType K) noexcept
    {
        if (gLow == gHigh)
        {
            b0 = gLow;
            a1 = FloatType (0);
            b1 = FloatType (0);
            return;
        }

        const auto rho = std::sqrt (gHigh / gLow);
        const auto kOverRho = K / rho;
        const auto n = FloatType (1) + kOverRho;
        a1 = (FloatType (1) - kOverRho) / n;
        b0 = (gLow + gHigh * kOverRho) / n;
        b1 = (gLow - gHigh * kOverRho) / n;
    }
};

/**
    Configuration of a feedback delay network of nLines delay lines: one
    first-order filter per line (the damping the reverb applies in the loop)
    and the network's sample rate. Reverbs with their own loop filtering derive
    from it and override prepare and reset.

    It is embedded by value in the reverb that owns it and never deleted
    through a base pointer, so it has no virtual destructor.
*/
template <typename FloatType, int nLines>
class DefaultFDNConfig
{
public:
    DefaultFDNConfig()
    {
        for (auto& filter : delayLineFilters)
            filter.state.assign (1, std::array<FloatType, 2> {});
    }

    /** Stores the sample rate; the reverb recomputes the filters from it. */
    virtual void prepare (double sampleRate) { fs = (FloatType) sampleRate; }

    /** Zeroes the filter memories; coefficients and sample rate stay. */
    virtual void reset()
    {
        for (auto& filter : delayLineFilters)
            for (auto& s : filter.state)
                s = {};
    }

    /**
        The loop filtering of one sample: each line's shelf on its mixed
        value, into filteredOutputs. The network calls it through its own
        configuration type, so a configuration that filters more hides it with
        its own version (no virtual call per sample).
    */
    inline void processLines (const std::array<FloatType, (size_t) nLines>& lineValues) noexcept
    {
        for (size_t k = 0; k < (size_t) nLines; ++k)
            filteredOutputs[k] = delayLineFilters[k].processSample (lineValues[k]);
    }

    std::array<FirstOrderLineFilter<FloatType>, (size_t) nLines> delayLineFilters;
    std::array<FloatType, (size_t) nLines> filteredOutputs {};
    FloatType fs = (FloatType) 48000;
};
} // namespace ferrox::Reverb

namespace ferrox
{
/** The first-order shelf of a network line (coefficients designed by the network's setDecayTimes). */
template <typename FloatType>
using ShelfFilter = Reverb::FirstOrderLineFilter<FloatType>;
} // namespace ferrox
