#pragma once

#include "DenseLayer.h"
#include "EluActivation.h"
#include "SequentialModel.h"

#include <type_traits>

namespace ferrox::neural
{
namespace detail
{
template <int numHidden, int width, typename Activation, typename... Hidden>
struct TriodeLayers
{
    using type = typename TriodeLayers<numHidden - 1, width, Activation, Hidden..., DenseLayer<SseBuild, width, width>, Activation>::type;
};

template <int width, typename Activation, typename... Hidden>
struct TriodeLayers<0, width, Activation, Hidden...>
{
    using type = SequentialModel<SseBuild, DenseLayer<SseBuild, 2, width>, Activation, Hidden..., DenseLayer<SseBuild, width, 2>>;
};
} // namespace detail

/**
    The stateless network of the neural triode: two inputs, a dense layer to
    `width` values and its activation, numHidden more dense layers of
    `width` values each followed by the activation, and a dense layer to two
    outputs.
*/
template <typename T, int numHidden, int width, typename Activation>
using TriodeModelType = std::enable_if_t<std::is_same_v<T, float>, typename detail::TriodeLayers<numHidden, width, Activation>::type>;
} // namespace ferrox::neural
