#pragma once

#include "CpuFeatures.h"
#include "LstmKernels.h"
#include "StateDictLoader.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace ferrox::neural
{
/**
    One LSTM network in one of its two builds, chosen once from the
    processor's features right after construction. Every operation goes to
    the active build; the build is tested once per call (block, prepare,
    load), never per sample, and the block loops run in the build's own
    translation unit.

    The model starts as the SSE build. An empty state exists only between
    destroying one build and constructing the other; every operation then
    does nothing.
*/
template <typename SseModel, typename AvxModel>
class alignas (AvxBuild::alignment) SimdDispatchedModel
{
public:
    enum class Build
    {
        none,
        sse,
        avx
    };

    SimdDispatchedModel() noexcept
    {
        new (storage) SseModel();
        activeBuild = Build::sse;
    }

    ~SimdDispatchedModel() { destroyActiveBuild(); }

    SimdDispatchedModel (const SimdDispatchedModel&) = delete;
    SimdDispatchedModel& operator= (const SimdDispatchedModel&) = delete;

    /** Chooses the build from this processor's features. */
    void selectBuild() { selectBuild (CpuFeatures::ofThisProcessor()); }

    /**
        With AVX and FMA3 reported, logs "Using RNN model with AVX SIMD
        instructions!" and replaces the active build by a new AVX build in its
        initial state (zero weights and state); otherwise changes nothing. The
        log line comes first, so a failure to write it leaves the SSE build.
    */
    void selectBuild (CpuFeatures features)
    {
        if (! features.choosesAvxBuild())
            return;

        logAvxBuildChosen();
        useAvxBuild();
    }

    /** Replaces the active build by a new AVX build, without logging: for an owner that tests the processor once for several models. */
    void useAvxBuild() noexcept
    {
        destroyActiveBuild();
        new (storage) AvxModel();
        activeBuild = Build::avx;
    }

    /** Replaces the active build by a new SSE build in its initial state: for tests that run both builds. */
    void useSseBuild() noexcept
    {
        destroyActiveBuild();
        new (storage) SseModel();
        activeBuild = Build::sse;
    }

    [[nodiscard]] Build getActiveBuild() const noexcept { return activeBuild; }

    /** The active build's model, or null when the other build is active. */
    [[nodiscard]] SseModel* getSseModel() noexcept { return activeBuild == Build::sse ? std::launder (reinterpret_cast<SseModel*> (storage)) : nullptr; }
    [[nodiscard]] AvxModel* getAvxModel() noexcept { return activeBuild == Build::avx ? std::launder (reinterpret_cast<AvxModel*> (storage)) : nullptr; }

    /** Prepares the active build's state delay (rate factor or delay in samples); allocates. */
    template <typename DelayArgument>
    void prepare (DelayArgument delay)
    {
        visit ([delay] (auto& model) { model.prepare (delay); });
    }

    void reset() noexcept
    {
        visit ([] (auto& model) { model.reset(); });
    }

    /** Loads the "state_dict" of a PyTorch model document into the active build (see loadLstmStateDict). */
    void loadLstmStateDict (const nlohmann::json& document)
    {
        visit ([&document] (auto& model) { ferrox::neural::loadLstmStateDict (model, document); });
    }

    /** Copies weights already read and checked by readLstmStateDict into the active build. */
    void setLstmWeights (const LstmStateDict& weights)
    {
        visit ([&weights] (auto& model) { ferrox::neural::setLstmWeights (model, weights); });
    }

    /** Runs a one-input network over a block in place; addInput adds the sample to the output. */
    void processBlock (float* samples, std::int64_t numSamples, bool addInput) noexcept
    {
        if (auto* sse = getSseModel())
            LstmKernels<SseBuild>::processBlock (*sse, samples, numSamples, addInput);
        else if (auto* avx = getAvxModel())
            LstmKernels<AvxBuild>::processBlock (*avx, samples, numSamples, addInput);
    }

    /** Runs a two-input network over a block in place; conditioning holds numSamples values. */
    void processBlock (float* samples, const float* conditioning, std::int64_t numSamples, bool addInput) noexcept
    {
        if (auto* sse = getSseModel())
            LstmKernels<SseBuild>::processBlock (*sse, samples, conditioning, numSamples, addInput);
        else if (auto* avx = getAvxModel())
            LstmKernels<AvxBuild>::processBlock (*avx, samples, conditioning, numSamples, addInput);
    }

private:
    template <typename Fn>
    void visit (Fn&& fn)
    {
        if (auto* sse = getSseModel())
            fn (*sse);
        else if (auto* avx = getAvxModel())
            fn (*avx);
    }

    void destroyActiveBuild() noexcept
    {
        if (auto* sse = getSseModel())
            sse->~SseModel();
        else if (auto* avx = getAvxModel())
            avx->~AvxModel();
        activeBuild = Build::none;
    }

    alignas (AvxBuild::alignment) unsigned char storage[std::max (sizeof (SseModel), sizeof (AvxModel))];
    Build activeBuild = Build::none;
};

/** The dispatched form of an LSTM network shape, e.g. DispatchedLstmModel<LstmModel1x40>. */
template <template <typename> class Shape>
using DispatchedLstmModel = SimdDispatchedModel<Shape<SseBuild>, Shape<AvxBuild>>;
} // namespace ferrox::neural
