#pragma once

#include "LayerMath.h"
#include "WeightShapes.h"

namespace ferrox::neural
{
/**
    A fully connected layer of fixed size: y[o] = sum over i of W[o][i] x[i],
    plus b[o].

    With one output the weights are one padded vector over the inputs and the
    sum is reduced in the four-lane grouping (see dotInFourLaneOrder), so the
    SSE and AVX builds give identical outputs; the output is also copied into
    every lane of a vector. With several outputs the weights are stored per
    input as a padded vector over the outputs and the products are summed in
    input order.
*/
template <typename Build, int numInputsIn, int numOutputsIn>
class alignas (Build::alignment) DenseLayer
{
public:
    static constexpr int numInputs = numInputsIn;
    static constexpr int numOutputs = numOutputsIn;
    static constexpr bool singleOutput = numOutputs == 1;
    static constexpr int paddedInputs = paddedSize<Build> (numInputs);
    static constexpr int paddedOutputs = paddedSize<Build> (numOutputs);

    DenseLayer() noexcept
    {
        detail::zeroFloats<Build> (&weights[0][0], weightRows * weightStride);
        detail::zeroFloats<Build> (bias, paddedOutputs);
        detail::zeroFloats<Build> (outs, paddedOutputs);
    }

    DenseLayer (const DenseLayer&) = delete;
    DenseLayer& operator= (const DenseLayer&) = delete;

    /** Weights W[output][input]. */
    void setWeights (const WeightMatrix& w)
    {
        checkMatrixShape (w, numOutputs, numInputs, "dense weights");
        for (int o = 0; o < numOutputs; ++o)
            for (int i = 0; i < numInputs; ++i)
                weight (o, i) = w[(size_t) o][(size_t) i];
    }

    /** Bias b[output]. */
    void setBias (const WeightVector& b)
    {
        checkVectorShape (b, numOutputs, "dense bias");
        for (int o = 0; o < numOutputs; ++o)
            bias[o] = b[(size_t) o];
    }

    [[nodiscard]] float getWeight (int output, int input) const noexcept
    {
        if constexpr (singleOutput)
            return weights[0][input];
        else
            return weights[input][output];
    }
    [[nodiscard]] float getBias (int output) const noexcept { return bias[output]; }

    /** The weight storage, for inspection: one padded vector per input (several outputs) or one vector (one output). */
    [[nodiscard]] const float* getWeightStorage() const noexcept { return &weights[0][0]; }

    void reset() noexcept {}

    /** Evaluates the layer on the aligned, padded input vector x. */
    void forward (const float* x) noexcept
    {
        using B = detail::Vec<Build>;
        if constexpr (singleOutput)
        {
            const auto y = detail::dotInFourLaneOrder<Build> (weights[0], x, paddedInputs / Build::lanes) + bias[0];
            detail::store<Build> (outs, B (y));
        }
        else
        {
            for (int v = 0; v < paddedOutputs / Build::lanes; ++v)
            {
                const auto o = v * Build::lanes;
                auto sum = detail::load<Build> (weights[0] + o) * B (x[0]);
                for (int i = 1; i < numInputs; ++i)
                    sum = sum + detail::load<Build> (weights[i] + o) * B (x[i]);
                detail::store<Build> (outs + o, sum + detail::load<Build> (bias + o));
            }
        }
    }

    /** The outputs after the last forward; a single output fills every lane of the first vector. */
    [[nodiscard]] const float* getOutputs() const noexcept { return outs; }

private:
    static constexpr int weightRows = singleOutput ? 1 : numInputs;
    static constexpr int weightStride = singleOutput ? paddedInputs : paddedOutputs;
    static constexpr int outputStorage = paddedOutputs > Build::lanes ? paddedOutputs : Build::lanes;

    float& weight (int output, int input) noexcept
    {
        if constexpr (singleOutput)
            return weights[0][input];
        else
            return weights[input][output];
    }

    alignas (Build::alignment) float weights[detail::dim (weightRows)][detail::dim (weightStride)];
    alignas (Build::alignment) float bias[detail::dim (outputStorage)];
    alignas (Build::alignment) float outs[detail::dim (outputStorage)];
};
} // namespace ferrox::neural
