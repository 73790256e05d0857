#pragma once

#include "LayerMath.h"

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ferrox::neural
{
namespace detail
{
template <typename Layer, typename Arg, typename = void>
struct HasPrepare : std::false_type
{
};

template <typename Layer, typename Arg>
struct HasPrepare<Layer, Arg, std::void_t<decltype (std::declval<Layer&>().prepare (std::declval<Arg>()))>> : std::true_type
{
};
} // namespace detail

/**
    A chain of layers fixed at compile time, evaluated one sample at a time.
    Each layer reads the previous layer's output vector and keeps its own, so
    a step runs in place on storage inside the model and allocates nothing.

    The input vector holds a one-input model's sample in every lane, and a
    multi-input model's inputs in lanes 0, 1, ... with zeros above. The last
    output is kept in every lane of a vector.
*/
template <typename Build, typename... Layers>
class alignas (Build::alignment) SequentialModel
{
public:
    using BuildType = Build;
    using LayerTuple = std::tuple<Layers...>;
    using FirstLayer = std::tuple_element_t<0, LayerTuple>;
    using LastLayer = std::tuple_element_t<sizeof...(Layers) - 1, LayerTuple>;

    static constexpr std::size_t numLayers = sizeof...(Layers);
    static constexpr int numInputs = FirstLayer::numInputs;
    static constexpr int numOutputs = LastLayer::numOutputs;

    SequentialModel() noexcept
    {
        detail::zeroFloats<Build> (input, Build::lanes);
        detail::zeroFloats<Build> (output, Build::lanes);
    }

    SequentialModel (const SequentialModel&) = delete;
    SequentialModel& operator= (const SequentialModel&) = delete;

    template <std::size_t index>
    [[nodiscard]] auto& getLayer() noexcept { return std::get<index> (layers); }

    template <std::size_t index>
    [[nodiscard]] const auto& getLayer() const noexcept { return std::get<index> (layers); }

    /** Clears the state of every layer; weights stay. */
    void reset() noexcept
    {
        std::apply ([] (auto&... layer) { (layer.reset(), ...); }, layers);
    }

    /**
        Prepares every layer that takes this argument (the recurrent layers'
        state delay: an int rate factor or a float delay); this allocates
        their histories and clears their state.
    */
    template <typename Arg>
    void prepare (Arg delayArgument)
    {
        static_assert ((detail::HasPrepare<Layers, Arg>::value || ...), "no layer of this model takes that prepare argument");
        std::apply ([delayArgument] (auto&... layer) { (prepareLayer (layer, delayArgument), ...); }, layers);
    }

    /** One step of a one-input model; returns the first output. */
    float forward (float x) noexcept
    {
        static_assert (numInputs == 1);
        for (int l = 0; l < Build::lanes; ++l)
            input[l] = x;
        return run();
    }

    /** One step of a two-input model; returns the first output. */
    float forward (float x0, float x1) noexcept
    {
        static_assert (numInputs == 2);
        input[0] = x0;
        input[1] = x1;
        return run();
    }

    /**
        Runs a one-input, one-output model over a block in place:
        sample = forward (sample), plus the sample when addInput is set.
    */
    void processBlock (float* samples, std::int64_t numSamples, bool addInput) noexcept
    {
        static_assert (numInputs == 1 && numOutputs == 1);
        if constexpr (std::is_same_v<Build, SseBuild>)
            detail::clearUpperVectorState();
        for (std::int64_t n = 0; n < numSamples; ++n)
        {
            const auto y = forward (samples[n]);
            samples[n] = addInput ? samples[n] + y : y;
        }
    }

    /**
        Runs a two-input, one-output model over a block in place: the second
        input of sample n is conditioning[n], which must hold numSamples values.
    */
    void processBlock (float* samples, const float* conditioning, std::int64_t numSamples, bool addInput) noexcept
    {
        static_assert (numInputs == 2 && numOutputs == 1);
        if constexpr (std::is_same_v<Build, SseBuild>)
            detail::clearUpperVectorState();
        for (std::int64_t n = 0; n < numSamples; ++n)
        {
            const auto y = forward (samples[n], conditioning[n]);
            samples[n] = addInput ? samples[n] + y : y;
        }
    }

    /** The last layer's outputs after the last step. */
    [[nodiscard]] const float* getOutputs() const noexcept { return std::get<numLayers - 1> (layers).getOutputs(); }

    /** The last first output, in every lane of a vector. */
    [[nodiscard]] const float* getLastOutput() const noexcept { return output; }

private:
    template <typename Layer, typename Arg>
    static void prepareLayer (Layer& layer, Arg delayArgument)
    {
        if constexpr (detail::HasPrepare<Layer, Arg>::value)
            layer.prepare (delayArgument);
    }

    float run() noexcept
    {
        runLayers (std::make_index_sequence<numLayers>());
        const auto y = getOutputs()[0];
        for (int l = 0; l < Build::lanes; ++l)
            output[l] = y;
        return y;
    }

    template <std::size_t... indices>
    void runLayers (std::index_sequence<indices...>) noexcept
    {
        const float* x = input;
        ((std::get<indices> (layers).forward (x), x = std::get<indices> (layers).getOutputs()), ...);
    }

    alignas (Build::alignment) float input[detail::dim (Build::lanes)];
    LayerTuple layers;
    alignas (Build::alignment) float output[detail::dim (Build::lanes)];
};
} // namespace ferrox::neural
