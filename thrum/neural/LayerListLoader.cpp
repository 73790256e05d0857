/*
 * Matches a layer-list document to a network and hands back weights laid out for the layer
 * setters. The reader keeps one cursor into the entries, shared by its dense and activation reads,
 * so these must be called in network order, with finish() last. Most mismatches are recorded
 * rather than thrown, which lets the walk go on to the end; a wrong input size and malformed JSON
 * throw at once. The GRU reader at the end uses no cursor and expects its two layers at fixed
 * positions.
 */
#include "LayerListLoader.h"

#include <algorithm>
#include <iostream>

namespace ferrox::neural
{
namespace
{
const nlohmann::json& arrayMember (const nlohmann::json& document, const char* key)
{
    const auto& value = document.at (key);
    if (! value.is_array())
        throw ModelLoadError (std::string ("layer-list \"") + key + "\" must be an array, but is " + value.type_name());
    return value;
}
} // namespace

// Both members are references into the document, which must therefore outlive the reader.
LayerListReader::LayerListReader (const nlohmann::json& document, bool debugToUse, std::vector<std::string> customLayerNames)
    : inShape (arrayMember (document, "in_shape")),
      layers (arrayMember (document, "layers")),
      debug (debugToUse),
      customNames (std::move (customLayerNames))
{
}

void LayerListReader::checkInputSize (int networkInputs)
{
    const auto documentInputs = readShapeSize (inShape, "\"in_shape\"");
    message ("# dimensions: " + std::to_string (documentInputs));

    if (documentInputs != networkInputs)
    {
        message ("Incorrect input size!");
        throw ModelLoadError ("Incorrect input size! The network takes " + std::to_string (networkInputs)
                              + " inputs, the document " + std::to_string (documentInputs));
    }
}

std::optional<LayerListReader::Entry> LayerListReader::nextEntry()
{
    // Counts network layers, not entries, from -1 so that the first is 0. The two counts drift
    // apart because one dense entry with an activation serves two network layers.
    ++networkLayerIndex;
    if (entryIndex >= layers.size())
    {
        message ("Too many layers!");
        mismatch ("Too many layers! The document has no entry for it");
        return std::nullopt;
    }

    Entry entry;
    entry.json = &layers[entryIndex];
    entry.type = entry.json->at ("type").get<std::string>();
    // Read before the custom-name test, so a custom entry also needs a readable "shape".
    entry.size = readShapeSize (entry.json->at ("shape"), "\"shape\" of layer entry " + std::to_string (entryIndex));

    if (std::find (customNames.begin(), customNames.end(), entry.type) != customNames.end())
    {
        message ("Skipping loading weights for custom layer: " + entry.type);
        entry.isCustom = true;
        // The cursor moves here because both callers return early on a custom entry without
        // touching it.
        ++entryIndex;
        return entry;
    }

    message ("Layer: " + entry.type);
    message ("  Dims: " + std::to_string (entry.size));
    return entry;
}

std::optional<DenseLayerWeights> LayerListReader::readDense (int numInputs, int numOutputs)
{
    const auto entry = nextEntry();
    if (! entry || entry->isCustom)
        return std::nullopt;

    std::optional<DenseLayerWeights> result;
    if (entry->type == "dense" || entry->type == "time-distributed-dense")
    {
        if (entry->size == numOutputs)
        {
            const auto& weights = entry->json->at ("weights");
            const auto kernel = readWeightMatrix (weights.at (0));
            const auto where = "layer entry " + std::to_string (entryIndex);
            // Checked before transposing, while the kernel is still [input][output]: a 1 -> 8
            // layer has one row of eight, which becomes eight rows of one for setWeights.
            checkMatrixShape (kernel, (size_t) numInputs, (size_t) numOutputs, "dense kernel of " + where);

            DenseLayerWeights dense { transposeMatrix (kernel), readWeightVector (weights.at (1)) };
            checkVectorShape (dense.bias, (size_t) numOutputs, "dense bias of " + where);
            result = std::move (dense);
        }
        else
        {
            message ("Wrong layer size! Expected: " + std::to_string (numOutputs));
            mismatch ("Wrong layer size! Expected: " + std::to_string (numOutputs) + ", found " + std::to_string (entry->size));
        }
    }
    else
    {
        message ("Wrong layer type! Expected: Dense");
        mismatch ("Wrong layer type! Expected: Dense, found \"" + entry->type + "\"");
    }

    const auto& json = *entry->json;
    // With a non-empty activation the cursor stays put, so the next readActivation sees this same
    // entry. This runs after a mismatch too, keeping the walk in step with the network.
    const bool activationFollows = json.is_object() && json.contains ("activation")
                                   && ! json.at ("activation").get<std::string>().empty();
    if (! activationFollows)
        ++entryIndex;

    return result;
}

void LayerListReader::readActivation (int size, const std::string& name)
{
    const auto entry = nextEntry();
    if (! entry || entry->isCustom)
        return;

    const auto& json = *entry->json;
    // The cursor is not advanced here, which leaves the entry for the next network layer to read.
    if (! json.is_object() || ! json.contains ("activation"))
    {
        message ("No activation layer expected!");
        mismatch ("No activation layer expected! The network has \"" + name + "\" here");
        return;
    }

    const auto activation = json.at ("activation").get<std::string>();
    if (activation.empty())
    {
        mismatch ("the network has the activation \"" + name + "\" here, the document none");
    }
    else
    {
        message ("  activation: " + activation);
        // Size is compared before the name, so an entry wrong in both reports only its size.
        if (entry->size != size)
        {
            message ("Wrong layer size! Expected: " + std::to_string (size));
            mismatch ("Wrong layer size! Expected: " + std::to_string (size) + ", found " + std::to_string (entry->size));
        }
        else if (activation != name)
        {
            message ("Wrong layer type! Expected: " + name);
            mismatch ("Wrong layer type! Expected: " + name + ", found \"" + activation + "\"");
        }
    }

    ++entryIndex;
}

void LayerListReader::finish() const
{
    if (! firstMismatch.empty())
        throw ModelLoadError ("layer-list document does not match the network: " + firstMismatch);
}

void LayerListReader::message (const std::string& text) const
{
    if (debug)
        std::cout << text << std::endl;
}

void LayerListReader::mismatch (const std::string& text)
{
    // Keeps the first text only, since one misplaced layer can make later ones mismatch as well.
    if (firstMismatch.empty())
        firstMismatch = "layer " + std::to_string (networkLayerIndex) + ": " + text;
}

GruDenseWeights readGruDenseLayerList (const nlohmann::json& document, int numInputs, int numUnits)
{
    const auto& layers = document.at ("layers");
    const auto& gruWeights = layers.at (0).at ("weights");
    const auto& dense = layers.at (1);
    const auto& denseWeights = dense.at ("weights");
    // One block of columns per gate: with 8 units there are 24, update in 0-7, reset in 8-15 and
    // candidate in 16-23.
    const auto gateColumns = (size_t) (3 * numUnits);

    GruDenseWeights result;
    result.kernel = readWeightMatrix (gruWeights.at (0));
    checkMatrixShape (result.kernel, (size_t) numInputs, gateColumns, "GRU kernel");
    result.recurrentKernel = readWeightMatrix (gruWeights.at (1));
    checkMatrixShape (result.recurrentKernel, (size_t) numUnits, gateColumns, "GRU recurrent kernel");
    // Needs two rows; a flat array of numbers raises type_error, as each row must itself be an
    // array.
    result.bias = readWeightMatrix (gruWeights.at (2));
    checkMatrixShape (result.bias, 2, gateColumns, "GRU bias");

    const auto kernel = readWeightMatrix (denseWeights.at (0));
    checkMatrixShape (kernel, (size_t) numUnits, 1, "dense kernel");
    result.dense.weights = transposeMatrix (kernel);
    result.dense.bias = readWeightVector (denseWeights.at (1));
    checkVectorShape (result.dense.bias, 1, "dense bias");

    // The value is discarded: the read only makes a non-string activation raise type_error before
    // any weight is returned.
    if (dense.contains ("activation"))
        (void) dense.at ("activation").get<std::string>();

    return result;
}
} // namespace ferrox::neural
