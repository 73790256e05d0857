#pragma once

#include "BiquadCascade.h"

#include <common/dsp/ButterworthDesign.h>

#include <array>

namespace ferrox
{
/**
    A Butterworth low-pass of even order as a cascade of Order / 2 float
    biquads, one state per channel. The design (common/dsp/ButterworthDesign.h)
    puts the -3 dB point exactly on the cutoff; the interface is the one the
    integer up- and down-samplers expect of their anti-aliasing filter.
*/
template <int Order>
class ButterworthFilter : public BiquadCascade<Order / 2>
{
public:
    static_assert (Order >= 2 && Order % 2 == 0, "the cascade is made of whole second-order sections");
    static constexpr int numSections = Order / 2;

    /** Places the -3 dB point at cutoffHz for the given sample rate; the filter states are left alone. */
    void setCutoff (float cutoffHz, float sampleRate) noexcept
    {
        std::array<ferrox_common::BiquadCoefficients, (size_t) numSections> design;
        ferrox_common::designButterworthLowpass (Order, (double) sampleRate, (double) cutoffHz, design.data());

        for (int i = 0; i < numSections; ++i)
        {
            const auto& d = design[(size_t) i];
            this->coefficients (i) = { 1.0f, (float) d.a1, (float) d.a2, (float) d.b0, (float) d.b1, (float) d.b2 };
        }
    }
};
} // namespace ferrox
