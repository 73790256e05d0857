#pragma once

#include "DiodeCircuitWDF.h"

namespace ferrox::drive
{
/**
    The rectifier's Wright omega: a closer start value and three refinement
    steps, in float. A single diode has no second term to cancel the error of
    its omega evaluation, so it needs a more accurate one than the pair.
*/
struct RectifierOmegaProvider
{
    /** exp (x) through a power of two with a quartic in the fraction. */
    static inline float exp (float x) noexcept
    {
        const auto fraction = [] (float f) {
            return 1.0f + f * (0.693032146f + 0.241379753f * f + f * f * (0.0520323999f + 0.0135557242f * f));
        };
        return ferrox::Omega::pow2ApproxWith (1.44269502f * x, fraction);
    }

    /** ln (x) for x > 0 through the exponent bits and a quartic in the mantissa. */
    static inline float log (float x) noexcept
    {
        const auto mantissa = [] (float m) {
            return ((-0.0821303576f * m + 0.649709523f) * m * m - 2.13412976f * m + 4.0863781f) * m - 2.51982737f;
        };
        return 0.693147182f * ferrox::Omega::log2ApproxWith (x, mantissa);
    }

    static inline float omega (float x) noexcept
    {
        auto y = 0.0f;
        if (x >= -3.0f)
        {
            if (x < 2.71828175f)
                y = 0.616522968f + x * (0.388418436f + x * (0.0534379631f - 0.00251076417f * x));
            else
                y = x - log (x) + 0.323520571f * exp (-0.0296141785f * x);
        }

        for (int step = 0; step < 3; ++step)
            y = y - (y - exp (x - y)) / (y + 1.0f);
        return y;
    }
};

/**
    The diode rectifier's circuit: the RC low-pass loaded by a single diode,
    so one half-wave passes and the other is flattened.
*/
class DiodeRectifierWDF : public DiodeCircuitWDF<wdft::DiodeT, RectifierOmegaProvider>
{
public:
    using OmegaProvider = RectifierOmegaProvider;
};
} // namespace ferrox::drive
