#pragma once

#include "LayerMath.h"
#include "WeightShapes.h"

namespace ferrox::neural
{
/**
    Causal dilated 1-D convolution over time, one frame per step:
    y[o] = bias[o] + sum over taps t and inputs i of V[o][i][t] x_(n - t d)[i].

    The past input frames live in a ring of (kernelSize - 1) x dilation + 1
    frames written once per step, so the taps are found by index arithmetic
    instead of shifting a buffer. Frames not yet written after a reset are zero.
*/
template <typename Build, int numInputsIn, int numOutputsIn, int kernelSizeIn, int dilationIn>
class alignas (Build::alignment) Conv1dLayer
{
public:
    static constexpr int numInputs = numInputsIn;
    static constexpr int numOutputs = numOutputsIn;
    static constexpr int kernelSize = kernelSizeIn;
    static constexpr int dilation = dilationIn;
    static constexpr int numFrames = (kernelSize - 1) * dilation + 1;
    static constexpr int paddedInputs = paddedSize<Build> (numInputs);
    static constexpr int paddedOutputs = paddedSize<Build> (numOutputs);

    Conv1dLayer() noexcept
    {
        detail::zeroFloats<Build> (outs, paddedOutputs);
        detail::zeroFloats<Build> (&weights[0][0][0], numOutputs * kernelSize * paddedInputs);
        detail::zeroFloats<Build> (bias, numOutputs);
        reset();
    }

    Conv1dLayer (const Conv1dLayer&) = delete;
    Conv1dLayer& operator= (const Conv1dLayer&) = delete;

    /** Weights V[output][input][tap]; tap 0 is the newest frame. */
    void setWeights (const std::vector<WeightMatrix>& v)
    {
        if (v.size() != (size_t) numOutputs)
            throw ModelLoadError ("convolution weights must have " + std::to_string (numOutputs) + " outputs, but have "
                                  + std::to_string (v.size()));
        for (size_t o = 0; o < v.size(); ++o)
            checkMatrixShape (v[o], numInputs, kernelSize, "convolution weights of output " + std::to_string (o));

        for (int o = 0; o < numOutputs; ++o)
            for (int i = 0; i < numInputs; ++i)
                for (int t = 0; t < kernelSize; ++t)
                    weights[o][t][i] = v[(size_t) o][(size_t) i][(size_t) t];
    }

    void setBias (const WeightVector& b)
    {
        checkVectorShape (b, numOutputs, "convolution bias");
        for (int o = 0; o < numOutputs; ++o)
            bias[o] = b[(size_t) o];
    }

    /** Clears the ring of past frames and the write index; weights stay. */
    void reset() noexcept
    {
        detail::zeroFloats<Build> (&frames[0][0], numFrames * paddedInputs);
        writeIndex = 0;
    }

    void forward (const float* x) noexcept
    {
        using B = detail::Vec<Build>;
        constexpr int numVectors = paddedInputs / Build::lanes;

        detail::copyVectors<Build> (frames[writeIndex], x, numVectors);

        for (int o = 0; o < numOutputs; ++o)
        {
            auto sum = B (0.0f);
            for (int t = 0; t < kernelSize; ++t)
            {
                const auto* frame = frames[(writeIndex + numFrames - t * dilation) % numFrames];
                for (int v = 0; v < numVectors; ++v)
                    sum = sum + detail::load<Build> (weights[o][t] + v * Build::lanes) * detail::load<Build> (frame + v * Build::lanes);
            }
            outs[o] = bias[o] + xsimd::hadd (sum);
        }

        writeIndex = writeIndex == numFrames - 1 ? 0 : writeIndex + 1;
    }

    [[nodiscard]] const float* getOutputs() const noexcept { return outs; }
    [[nodiscard]] int getWriteIndex() const noexcept { return writeIndex; }

private:
    alignas (Build::alignment) float outs[detail::dim (paddedOutputs)];
    alignas (Build::alignment) float frames[detail::dim (numFrames)][detail::dim (paddedInputs)];
    int writeIndex = 0;
    alignas (Build::alignment) float weights[detail::dim (numOutputs)][detail::dim (kernelSize)][detail::dim (paddedInputs)];
    float bias[detail::dim (numOutputs)];
};
} // namespace ferrox::neural
