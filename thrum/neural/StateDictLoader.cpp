/*
 * Turns the JSON of an LSTM-and-dense network into shape-checked float arrays. Text is parsed and
 * handed to the document reader, which reads the recurrent arrays, transposes the two matrices,
 * sums the two biases and leaves the dense part to readDenseStateDict. Results are built in locals
 * and returned by value, so an exception part-way hands the caller nothing.
 */
#include "StateDictLoader.h"

namespace ferrox::neural
{
namespace
{
std::string quoted (const std::string& key) { return "\"" + key + "\""; }
} // namespace

DenseStateDict readDenseStateDict (const nlohmann::json& stateDict, const std::string& prefix, int numInputs, DenseBiasLength biasLength)
{
    const auto weightKey = prefix + "weight";
    const auto biasKey = prefix + "bias";

    DenseStateDict result { readWeightMatrix (stateDict.at (weightKey)), readWeightVector (stateDict.at (biasKey)) };
    checkMatrixShape (result.weights, 1, (size_t) numInputs, quoted (weightKey));
    // The cut comes before the length check, so three values pass as their first one, while an
    // empty bias stays empty and still raises ModelLoadError.
    if (biasLength == DenseBiasLength::atLeastOne && result.bias.size() > 1)
        result.bias.resize (1);
    checkVectorShape (result.bias, 1, quoted (biasKey));
    return result;
}

LstmStateDict readLstmStateDictText (const char* text, std::size_t size, int numInputs, int numUnits)
{
    return readLstmStateDict (nlohmann::json::parse (text, text + size), numInputs, numUnits);
}

LstmStateDict readLstmStateDict (const nlohmann::json& document, int numInputs, int numUnits, DenseBiasLength biasLength)
{
    const auto& stateDict = document.at ("state_dict");
    const auto gateRows = (size_t) (4 * numUnits);

    const auto readChecked = [&stateDict, gateRows] (const char* key, size_t numColumns)
    {
        auto rows = readWeightMatrix (stateDict.at (key));
        // Checked before transposing, so an error names the row as the document stores it. With 1
        // input and 40 units, 160 rows of 1 value become 1 row of 160.
        checkMatrixShape (rows, gateRows, numColumns, quoted (key));
        return transposeMatrix (rows);
    };

    LstmStateDict result;
    result.inputWeights = readChecked ("rec.weight_ih_l0", (size_t) numInputs);
    result.recurrentWeights = readChecked ("rec.weight_hh_l0", (size_t) numUnits);

    const auto readBias = [&stateDict, gateRows] (const char* key)
    {
        auto values = readWeightVector (stateDict.at (key));
        checkVectorShape (values, gateRows, quoted (key));
        return values;
    };

    const auto biasIh = readBias ("rec.bias_ih_l0");
    const auto biasHh = readBias ("rec.bias_hh_l0");

    result.bias.resize (gateRows);
    for (size_t n = 0; n < gateRows; ++n)
        result.bias[n] = biasIh[n] + biasHh[n];

    result.dense = readDenseStateDict (stateDict, "lin.", numUnits, biasLength);
    return result;
}
} // namespace ferrox::neural
