#pragma once

#include "ReferenceNetworks.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <thrum/neural/LstmKernels.h>
#include <thrum/neural/StateDictLoader.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace ferrox::neural::test
{
/** Skips an AVX test on a processor without AVX. */
#define FERROX_SKIP_WITHOUT_AVX(Build)                                                 \
    if (std::is_same_v<Build, ferrox::neural::AvxBuild> && ! juce::SystemStats::hasAVX()) \
    GTEST_SKIP() << "this processor has no AVX"

/** One of the four LSTM networks in one build, for typed tests. */
template <template <typename> class ShapeT, typename BuildT, bool fractionalDelay>
struct LstmCase
{
    using Build = BuildT;
    using Model = ShapeT<BuildT>;
    using Lstm = std::decay_t<decltype (std::declval<Model&>().template getLayer<0>())>;
    static constexpr int numInputs = Lstm::numInputs;
    static constexpr int numUnits = Lstm::numUnits;
    static constexpr bool fractional = fractionalDelay;

    /** Delays worth checking for this shape's kind of state delay. */
    static std::vector<double> delays()
    {
        if constexpr (fractional)
            return { 1.0, 48000.0 / 44100.0, 2.0, 96000.0 / 44100.0, 192000.0 / 44100.0 };
        else
            return { 1.0, 2.0, 3.0 };
    }

    static void prepare (Model& model, double delay)
    {
        if constexpr (fractional)
            model.prepare ((float) delay);
        else
            model.prepare ((int) delay);
    }
};

/** Runs a one-output LSTM model through its build's kernel; returns the outputs (the block is replaced). */
template <typename Model>
std::vector<float> runKernel (Model& model, const std::vector<float>& x0, const std::vector<float>& x1 = {})
{
    auto samples = x0;
    if constexpr (Model::numInputs == 1)
        LstmKernels<typename Model::BuildType>::processBlock (model, samples.data(), (std::int64_t) samples.size(), false);
    else
        LstmKernels<typename Model::BuildType>::processBlock (model, samples.data(), x1.data(), (std::int64_t) samples.size(), false);
    return samples;
}

/** The conditioning signal that goes with a test signal for two-input models. */
inline std::vector<float> conditioningFor (int numInputs, size_t n)
{
    if (numInputs < 2)
        return {};
    std::vector<float> c (n);
    for (size_t i = 0; i < n; ++i)
        c[i] = (float) (0.5 + 0.5 * std::sin (0.013 * (double) i));
    return c;
}
} // namespace ferrox::neural::test
