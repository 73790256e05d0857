#pragma once

#include "LstmModels.h"

#include <cstdint>

namespace ferrox::neural
{
/**
    The block loops of the four LSTM networks, compiled once per build in a
    translation unit of its own: LstmKernels<SseBuild> with SSE2 only,
    LstmKernels<AvxBuild> with AVX, both without fused multiply-add. Callers
    anywhere reach the AVX code only through these functions, and only after
    choosing the AVX build.
*/
template <typename Build>
struct LstmKernels
{
    static void processBlock (LstmModel1x28<Build>& model, float* samples, std::int64_t numSamples, bool addInput) noexcept;
    static void processBlock (LstmModel1x40<Build>& model, float* samples, std::int64_t numSamples, bool addInput) noexcept;
    static void processBlock (LstmModel2x24<Build>& model, float* samples, const float* conditioning, std::int64_t numSamples, bool addInput) noexcept;
    static void processBlock (LstmModel2x40<Build>& model, float* samples, const float* conditioning, std::int64_t numSamples, bool addInput) noexcept;
};

extern template struct LstmKernels<SseBuild>;
extern template struct LstmKernels<AvxBuild>;
} // namespace ferrox::neural
