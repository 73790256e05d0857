/*
 * Applies tanh one whole vector at a time and keeps the results in its own aligned array, which
 * the next layer reads through getOutputs.
 */
#pragma once

#include "LayerMath.h"

namespace ferrox::neural
{
/** Element-wise hyperbolic tangent (the SIMD library's single-precision tanh) over `size` values. */
template <typename Build, int sizeIn>
class alignas (Build::alignment) TanhActivation
{
public:
    static constexpr int numInputs = sizeIn;
    static constexpr int numOutputs = sizeIn;
    static constexpr int paddedOutputs = paddedSize<Build> (sizeIn);
    static constexpr const char* name = "tanh";

    TanhActivation() noexcept { detail::zeroFloats<Build> (outs, paddedOutputs); }

    void reset() noexcept {}

    void forward (const float* x) noexcept
    {
        // Runs over the padded size: 5 values with 4 lanes take two vectors, so x must have 8
        // readable floats.
        for (int o = 0; o < paddedOutputs; o += Build::lanes)
            detail::store<Build> (outs + o, xsimd::tanh (detail::load<Build> (x + o)));
    }

    [[nodiscard]] const float* getOutputs() const noexcept { return outs; }

private:
    alignas (Build::alignment) float outs[detail::dim (paddedOutputs)];
};
} // namespace ferrox::neural
