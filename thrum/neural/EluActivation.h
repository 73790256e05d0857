#pragma once

#include "LayerMath.h"

#include <type_traits>

namespace ferrox::neural
{
/**
    Element-wise ELU over `size` values: x for x > 0, else exp(x) - 1 with a
    cheap exponential: 2^v with v = x log2 e floored at -126, the integer part
    of v put into the float exponent and the fraction f through
    1 + f (0.69314718 + f (0.227411285 + 0.0794415399 f)).

    Single precision, four-lane build only; its name in layer-list documents
    is "elu".
*/
template <typename T, int sizeIn>
class alignas (SseBuild::alignment) ELuActivationApproxT
{
    static_assert (std::is_same_v<T, float>, "the ELU layer is single precision");
    using Build = SseBuild;

public:
    static constexpr int numInputs = sizeIn;
    static constexpr int numOutputs = sizeIn;
    static constexpr int paddedOutputs = paddedSize<Build> (sizeIn);
    static constexpr const char* name = "elu";

    ELuActivationApproxT() noexcept { detail::zeroFloats<Build> (outs, paddedOutputs); }

    void reset() noexcept {}

    void forward (const float* x) noexcept
    {
        using B = detail::Vec<Build>;
        for (int o = 0; o < paddedOutputs; o += Build::lanes)
        {
            const auto in = detail::load<Build> (x + o);
            const auto v = xsimd::max (B (-126.0f), in * B (1.442695f));
            const auto n = xsimd::floor (v);
            const auto f = v - n;
            const auto p = B (1.0f) + f * (B (0.69314718f) + f * (B (0.227411285f) + B (0.0794415399f) * f));
            const auto e = xsimd::bitwise_cast<detail::Vec<Build>> (xsimd::to_int ((n + B (127.0f)) * B (8388608.0f)));
            detail::store<Build> (outs + o, xsimd::select (in > B (0.0f), in, p * e - B (1.0f)));
        }
    }

    [[nodiscard]] const float* getOutputs() const noexcept { return outs; }

private:
    alignas (Build::alignment) float outs[detail::dim (paddedOutputs)];
};
} // namespace ferrox::neural
