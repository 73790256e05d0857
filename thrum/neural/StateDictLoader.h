#pragma once

#include "JsonWeights.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ferrox::neural
{
/** The dense layer of a state dict, shape-checked. */
struct DenseStateDict
{
    WeightMatrix weights; ///< 1 row of numInputs values
    WeightVector bias;    ///< 1 value
};

/**
    The weights of an LSTM-and-dense network read from a PyTorch "state_dict",
    already shape-checked and arranged for the layer setters: the LSTM arrays
    transposed (inputs or units rows of 4 x units, gate blocks input, forget,
    candidate, output), the two biases summed.
*/
struct LstmStateDict
{
    WeightMatrix inputWeights;
    WeightMatrix recurrentWeights;
    WeightVector bias;
    DenseStateDict dense;
};

/** How many values the bias of a one-output dense layer may hold. */
enum class DenseBiasLength
{
    exactlyOne,
    atLeastOne, ///< extra values are ignored (files that store more than the first)
};

/**
    Reads prefix + "weight" and prefix + "bias" of a state dict for a dense
    layer with numInputs inputs and one output. Missing keys and wrong JSON
    types raise the JSON library's errors; any other shape than exactly one row
    of numInputs weights and one bias (or, with atLeastOne, a bias of one value
    or more, cut to its first) raises ModelLoadError.
*/
DenseStateDict readDenseStateDict (const nlohmann::json& stateDict, const std::string& prefix, int numInputs,
                                   DenseBiasLength biasLength = DenseBiasLength::exactlyOne);

/**
    Reads and checks the whole "state_dict" of a document for an LSTM of
    numInputs inputs and numUnits units ("rec.") followed by a one-output
    dense layer ("lin."). Keys are read in the order weight_ih, weight_hh,
    bias_ih, bias_hh, lin.weight, lin.bias; other keys are ignored. Every array
    must have exactly its PyTorch shape (4H x I, 4H x H, 4H, 4H, 1 x H, 1);
    biasLength says whether "lin.bias" may hold more than one value.
*/
LstmStateDict readLstmStateDict (const nlohmann::json& document, int numInputs, int numUnits,
                                 DenseBiasLength biasLength = DenseBiasLength::exactlyOne);

/** As readLstmStateDict, from the text of a model document (size bytes, for example an embedded resource). */
LstmStateDict readLstmStateDictText (const char* text, std::size_t size, int numInputs, int numUnits);

/**
    Loads a one-output dense layer from a state dict. Everything is read and
    checked before the layer is touched, so a failed load leaves it as it was.
*/
template <typename Dense>
void loadDenseStateDict (const nlohmann::json& stateDict, const std::string& prefix, Dense& dense)
{
    static_assert (Dense::numOutputs == 1);
    const auto weights = readDenseStateDict (stateDict, prefix, Dense::numInputs);
    dense.setWeights (weights.weights);
    dense.setBias (weights.bias);
}

/**
    Copies weights read by readLstmStateDict into an LSTM-and-dense model
    (layer 0 an LstmLayer, layer 1 a one-output DenseLayer). The shapes must
    be the model's (readLstmStateDict with its sizes checked them). For owners
    that parse a document once and fill several models from it.
*/
template <typename Model>
void setLstmWeights (Model& model, const LstmStateDict& weights)
{
    auto& lstm = model.template getLayer<0>();
    auto& dense = model.template getLayer<1>();
    lstm.setInputWeights (weights.inputWeights);
    lstm.setRecurrentWeights (weights.recurrentWeights);
    lstm.setBias (weights.bias);
    dense.setWeights (weights.dense.weights);
    dense.setBias (weights.dense.bias);
}

/**
    Loads the weights of an LSTM-and-dense model (layer 0 an LstmLayer, layer 1
    a one-output DenseLayer) from the "state_dict" of a PyTorch model document.
    The whole document is read and checked before any weight is written: on
    any error (the JSON library's for missing keys and wrong types,
    ModelLoadError for wrong shapes) the model keeps all its previous weights.
    The state, histories and delay are not touched.
*/
template <typename Model>
void loadLstmStateDict (Model& model, const nlohmann::json& document)
{
    using Lstm = std::decay_t<decltype (model.template getLayer<0>())>;
    setLstmWeights (model, readLstmStateDict (document, Lstm::numInputs, Lstm::numUnits));
}
} // namespace ferrox::neural
