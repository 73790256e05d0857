/*
 * Turns a JSON model file into network weights and runs the selected network over blocks of
 * samples. Loading parses the file and checks shapes and ranges into a ModelWeights value before a
 * setter touches a network, so a rejected file changes nothing. The input size picks the network
 * for loading and reset, but the two processing methods do not check it: the caller must call the
 * matching one. The last conditioning value is kept between blocks.
 */
#include "LstmAmpModel.h"

#include <thrum/neural/JsonWeights.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
using ferrox::neural::WeightMatrix;
using ferrox::neural::WeightVector;
using Json = nlohmann::json;

std::string quoted (const std::string& text) { return "\"" + text + "\""; }

Json parseFile (const std::string& path)
{
    std::ifstream stream (path, std::ios::binary);
    if (! stream)
        throw ModelFileError ("The model file " + quoted (path) + " could not be opened.");

    std::stringstream text;
    text << stream.rdbuf();

    // With exceptions turned off, bad JSON comes back as a discarded value, so the error raised
    // here can name the file.
    auto document = Json::parse (text.str(), nullptr, false);
    if (document.is_discarded())
        throw ModelFileError ("The model file " + quoted (path) + " is not a JSON document.");
    return document;
}

/** The value at a JSON pointer; a missing key or a path through a non-object is a model error. */
const Json& valueAt (const Json& document, const char* pointer)
{
    const Json::json_pointer where (pointer);
    if (! document.contains (where))
        throw ModelFileError (std::string ("it has no ") + quoted (pointer));
    // The reference points into document, which must outlive it.
    return document.at (where);
}

void checkFinite (const WeightVector& values, const char* pointer)
{
    for (auto v : values)
        if (! std::isfinite (v))
            throw ModelFileError (std::string (quoted (pointer)) + " holds a number outside the float range");
}

WeightMatrix readMatrix (const Json& document, const char* pointer, size_t numRows, size_t numColumns)
{
    auto rows = ferrox::neural::readWeightMatrix (valueAt (document, pointer));
    ferrox::neural::checkMatrixShape (rows, numRows, numColumns, quoted (pointer));
    for (const auto& row : rows)
        checkFinite (row, pointer);
    return rows;
}

WeightVector readVector (const Json& document, const char* pointer, size_t size, bool longerAllowed)
{
    auto values = ferrox::neural::readWeightVector (valueAt (document, pointer));
    // Only a longer list may skip the shape check. For "lin.bias" (size 1) three values pass,
    // while an empty list is still checked, so front() in readWeights has an element to return.
    if (! (longerAllowed && values.size() > size))
        ferrox::neural::checkVectorShape (values, size, quoted (pointer));
    checkFinite (values, pointer);
    return values;
}

/** "/model_data/input_size", a number read as an integer (a fraction is dropped); only 1 and 2 are runnable. */
int readInputSize (const Json& document)
{
    const auto& value = valueAt (document, "/model_data/input_size");
    if (! value.is_number())
        throw ModelFileError (std::string (quoted ("/model_data/input_size")) + " is not a number");

    const auto size = value.get<double>();
    // The range is tested before the cast, since casting a huge double to int is undefined. 2.7
    // passes and becomes 2; 0.9 and 3 are refused.
    if (! (size >= 1.0 && size < 3.0))
        throw ModelFileError ("its " + quoted ("input_size") + " is " + value.dump() + ", but only 1 (unconditioned) and 2 (conditioned) are supported");
    return (int) size;
}

LstmAmpModel::ModelWeights readWeights (const Json& document)
{
    LstmAmpModel::ModelWeights weights;
    // Read first because it sets the column count expected of the input weights.
    weights.inputSize = readInputSize (document);

    const auto gateRows = (size_t) LstmAmpModel::gateRows;
    const auto hidden = (size_t) LstmAmpModel::hiddenSize;

    // The shape check inside readMatrix runs before the transpose, which relies on rows of equal
    // length.
    weights.inputWeights = LstmAmpModel::transposeMatrix (readMatrix (document, "/state_dict/rec.weight_ih_l0", gateRows, (size_t) weights.inputSize));
    weights.recurrentWeights = LstmAmpModel::transposeMatrix (readMatrix (document, "/state_dict/rec.weight_hh_l0", gateRows, hidden));

    const auto inputBias = readVector (document, "/state_dict/rec.bias_ih_l0", gateRows, false);
    weights.bias = readVector (document, "/state_dict/rec.bias_hh_l0", gateRows, false);
    // Both biases are constants added per gate row, so one summed vector serves the network.
    for (size_t n = 0; n < gateRows; ++n)
        weights.bias[n] += inputBias[n];

    weights.denseWeights = readMatrix (document, "/state_dict/lin.weight", 1, hidden);
    weights.denseBias = readVector (document, "/state_dict/lin.bias", 1, true).front();
    return weights;
}
} // namespace

LstmAmpModel::ModelWeights LstmAmpModel::readModelFile (const std::string& path)
{
    // Stays outside the try block because parseFile's messages already name the file and would
    // otherwise be wrapped twice.
    const auto document = parseFile (path);
    try
    {
        return readWeights (document);
    }
    catch (const ModelFileError& e)
    {
        // The helpers throw fragments such as "it has no ...", completed here with the file name
        // and full stop. This handler must precede the std::exception one, which would also catch
        // ModelFileError.
        throw ModelFileError ("The model file " + quoted (path) + " cannot be used: " + e.what() + ".");
    }
    catch (const std::exception& e)
    {
        // Wrong JSON types (the library's type errors) and wrong shapes.
        throw ModelFileError ("The model file " + quoted (path) + " cannot be used: " + e.what());
    }
}

void LstmAmpModel::loadFromJsonFile (const std::string& path)
{
    setWeights (readModelFile (path));
}

// One body serves both networks, which differ only in input count: layer 0 is the LSTM, layer 1
// the dense layer.
template <typename Network>
void LstmAmpModel::setWeightsFromJson (Network& network, const ModelWeights& weights)
{
    auto& lstm = network.template getLayer<0>();
    auto& dense = network.template getLayer<1>();
    lstm.setInputWeights (weights.inputWeights);
    lstm.setRecurrentWeights (weights.recurrentWeights);
    lstm.setBias (weights.bias);
    dense.setWeights (weights.denseWeights);
    dense.setBias ({ weights.denseBias });
}

void LstmAmpModel::setWeights (const ModelWeights& weights)
{
    if (weights.inputSize == 1)
        setWeightsFromJson (oneInputNetwork, weights);
    else if (weights.inputSize == 2)
        setWeightsFromJson (twoInputNetwork, weights);
    else
        throw ModelFileError ("Only models of input size 1 or 2 can be loaded.");
    // Set last, so an unsupported size throws with the old selection still in place.
    inputSize = weights.inputSize;
}

ferrox::neural::WeightMatrix LstmAmpModel::transposeMatrix (const ferrox::neural::WeightMatrix& rows)
{
    return ferrox::neural::transposeMatrix (rows);
}

void LstmAmpModel::process (const float* input, float* output, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The input is read before the output is written, which lets both be the same buffer.
        const auto x = input[i];
        output[i] = oneInputNetwork.forward (x) + x;
    }
}

void LstmAmpModel::processConditioned (const float* input, float conditioningValue, float* output, int numSamples) noexcept
{
    conditioningRamping = conditioningValue != previousConditioning;
    if (conditioningRamping)
        conditioningStep = (conditioningValue - previousConditioning) / (float) numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];
        // Going from 0.2 to 0.6 over 4 samples, the step is 0.1 and the network sees 0.3, 0.4,
        // 0.5, 0.6. Working from the index rather than a running sum keeps rounding errors from
        // piling up.
        const auto conditioning = conditioningRamping ? previousConditioning + (float) (i + 1) * conditioningStep
                                                      : conditioningValue;
        output[i] = twoInputNetwork.forward (x, conditioning) + x;
    }

    // Updated only after the loop, because the ramp reads the old value for each sample.
    previousConditioning = conditioningValue;
}

void LstmAmpModel::reset() noexcept
{
    // Only the recurrent state is cleared; previousConditioning stays, so the next conditioned
    // block ramps from the last value used.
    if (inputSize == 1)
        oneInputNetwork.reset();
    else
        twoInputNetwork.reset();
}
