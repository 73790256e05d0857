/*
 * Forwards each block to the model's own processBlock, so the network code is instantiated with
 * the instruction set of the translation unit that explicitly instantiates LstmKernels.
 */
#pragma once

// Only for the two translation units that compile the kernels of one build.
#include "LstmKernels.h"

namespace ferrox::neural
{
template <typename Build>
void LstmKernels<Build>::processBlock (LstmModel1x28<Build>& model, float* samples, std::int64_t numSamples, bool addInput) noexcept
{
    // Recurrent state stays in the model between calls, so one stream's blocks must arrive in
    // order.
    model.processBlock (samples, numSamples, addInput);
}

template <typename Build>
void LstmKernels<Build>::processBlock (LstmModel1x40<Build>& model, float* samples, std::int64_t numSamples, bool addInput) noexcept
{
    model.processBlock (samples, numSamples, addInput);
}

template <typename Build>
void LstmKernels<Build>::processBlock (LstmModel2x24<Build>& model, float* samples, const float* conditioning, std::int64_t numSamples, bool addInput) noexcept
{
    // Needs a conditioning value per sample; ResampledRNN splits 100 samples with 60 values into
    // calls of 60 and 40, the second holding the last value.
    model.processBlock (samples, conditioning, numSamples, addInput);
}

template <typename Build>
void LstmKernels<Build>::processBlock (LstmModel2x40<Build>& model, float* samples, const float* conditioning, std::int64_t numSamples, bool addInput) noexcept
{
    model.processBlock (samples, conditioning, numSamples, addInput);
}
} // namespace ferrox::neural
