#pragma once

#include <array>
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

    std::array<FirstOrderLineFilter<FloatType>, (size_t) nLines> delayLineFilters;
    FloatType fs = (FloatType) 48000;
};
} // namespace ferrox::Reverb
