#pragma once

#include "DenseLayer.h"
#include "JsonWeights.h"
#include "StateDictLoader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ferrox::neural
{
namespace detail
{
template <typename Layer>
struct IsDenseLayer : std::false_type
{
};

template <typename Build, int numInputs, int numOutputs>
struct IsDenseLayer<DenseLayer<Build, numInputs, numOutputs>> : std::true_type
{
};

template <typename Fn, std::size_t... indices>
void forEachIndex (Fn&& fn, std::index_sequence<indices...>)
{
    (fn (std::integral_constant<std::size_t, indices>()), ...);
}

/** Calls fn with std::integral_constant 0, 1, ..., count - 1 in turn. */
template <std::size_t count, typename Fn>
void forEachIndex (Fn&& fn)
{
    forEachIndex (fn, std::make_index_sequence<count>());
}
} // namespace detail

/** A dense layer's weights read from a layer-list entry: W[output][input] and the bias. */
struct DenseLayerWeights
{
    WeightMatrix weights;
    WeightVector bias;
};

/**
    Walks the "layers" of a layer-list document against the layers of a
    network, one network layer at a time, as the export lays them out: a dense
    entry that carries a non-empty "activation" is read twice, by the dense
    layer and by the activation layer after it.

    With debug set it writes a line for every step to standard output. Every
    mismatch between the document and the network (input size, layer type,
    layer size, a missing or unexpected activation, too few entries) is
    remembered; finish() then raises ModelLoadError for the first one, so a
    document that does not describe the network is rejected whole.
*/
class LayerListReader
{
public:
    /** Reads "in_shape" and "layers"; both must be arrays. */
    LayerListReader (const nlohmann::json& document, bool debug, std::vector<std::string> customLayerNames);

    /** Compares the document's input size with the network's; a mismatch is raised at once. */
    void checkInputSize (int networkInputs);

    /** The next dense layer: its checked weights, or nothing when the entry is skipped or does not match. */
    std::optional<DenseLayerWeights> readDense (int numInputs, int numOutputs);

    /** The next activation layer, of `size` values and the given name. */
    void readActivation (int size, const std::string& name);

    /** Raises ModelLoadError for the first mismatch found, if any. */
    void finish() const;

private:
    struct Entry
    {
        const nlohmann::json* json = nullptr;
        std::string type;
        int size = 0;
        bool isCustom = false;
    };

    /** Takes the current entry for the next network layer, with its messages; nothing when the document has run out. */
    std::optional<Entry> nextEntry();
    void message (const std::string& text) const;
    void mismatch (const std::string& text);

    const nlohmann::json& inShape;
    const nlohmann::json& layers;
    bool debug;
    std::vector<std::string> customNames;
    size_t entryIndex = 0;
    int networkLayerIndex = -1;
    std::string firstMismatch;
};

/**
    Fills a network of dense and activation layers (such as the triode
    network) from a layer-list document. The document is read and checked
    whole before any weight is written; the JSON library's errors and
    ModelLoadError leave the network's weights as they were. Entries whose
    type is in customLayerNames leave their network layer untouched.
*/
template <typename Model>
void loadLayerListJson (const nlohmann::json& document, Model& model, bool debug, const std::vector<std::string>& customLayerNames)
{
    LayerListReader reader (document, debug, customLayerNames);
    reader.checkInputSize (Model::numInputs);

    std::vector<std::optional<DenseLayerWeights>> plan (Model::numLayers);
    const auto readLayer = [&reader, &plan, &model] (auto index)
    {
        using Layer = std::decay_t<decltype (model.template getLayer<decltype (index)::value>())>;
        if constexpr (detail::IsDenseLayer<Layer>::value)
            plan[index] = reader.readDense (Layer::numInputs, Layer::numOutputs);
        else
            reader.readActivation (Layer::numOutputs, Layer::name);
    };
    detail::forEachIndex<Model::numLayers> (readLayer);

    reader.finish();

    const auto applyLayer = [&plan, &model] (auto index)
    {
        auto& layer = model.template getLayer<decltype (index)::value>();
        if constexpr (detail::IsDenseLayer<std::decay_t<decltype (layer)>>::value)
        {
            if (const auto& weights = plan[index])
            {
                layer.setWeights (weights->weights);
                layer.setBias (weights->bias);
            }
        }
    };
    detail::forEachIndex<Model::numLayers> (applyLayer);
}

/** The weights of a GRU-and-dense layer list, checked and laid out for the layer setters. */
struct GruDenseWeights
{
    WeightMatrix kernel;
    WeightMatrix recurrentKernel;
    WeightMatrix bias;
    DenseLayerWeights dense;
};

/**
    Reads layers[0] as a GRU of numInputs inputs and numUnits units (kernel,
    recurrent kernel, two bias rows) and layers[1] as its one-output dense
    layer (kernel numUnits x 1, one bias). Types and sizes in the entries are
    not read; every array must have exactly its shape.
*/
GruDenseWeights readGruDenseLayerList (const nlohmann::json& document, int numInputs, int numUnits);

/**
    Fills a GRU-and-dense model (layer 0 a GruLayer, layer 1 a one-output
    DenseLayer) from a layer-list document; everything is read and checked
    before any weight is written.
*/
template <typename Model>
void loadLayerListJson (const nlohmann::json& document, Model& model)
{
    auto& gru = model.template getLayer<0>();
    auto& dense = model.template getLayer<1>();
    using Gru = std::decay_t<decltype (gru)>;

    const auto weights = readGruDenseLayerList (document, Gru::numInputs, Gru::numUnits);
    gru.setKernel (weights.kernel);
    gru.setRecurrentKernel (weights.recurrentKernel);
    gru.setBias (weights.bias);
    dense.setWeights (weights.dense.weights);
    dense.setBias (weights.dense.bias);
}
} // namespace ferrox::neural
