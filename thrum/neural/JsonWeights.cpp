/*
 * Turns parsed JSON into float vectors, matrices and sizes, checking each value's type before
 * converting it. Matrices are read row by row through the vector reader, so a bad element at any
 * depth raises the same kind of error. Shapes are left to the caller, except that transposing
 * needs rows of equal length.
 */
#include "JsonWeights.h"

namespace ferrox::neural
{
namespace
{
[[noreturn]] void throwTypeError (const nlohmann::json& value, const char* expected)
{
    throw nlohmann::json::type_error::create (302, std::string ("type must be ") + expected + ", but is " + value.type_name(), &value);
}

float readNumber (const nlohmann::json& value)
{
    // Checked first because get<float>() would accept a boolean and turn true into 1.0f.
    if (! value.is_number())
        throwTypeError (value, "number");
    return value.get<float>();
}

const nlohmann::json::array_t& asArray (const nlohmann::json& value)
{
    if (! value.is_array())
        throwTypeError (value, "array");
    return value.get_ref<const nlohmann::json::array_t&>();
}
} // namespace

WeightVector readWeightVector (const nlohmann::json& value)
{
    const auto& elements = asArray (value);
    WeightVector result;
    result.reserve (elements.size());
    for (const auto& element : elements)
        result.push_back (readNumber (element));
    return result;
}

WeightMatrix readWeightMatrix (const nlohmann::json& value)
{
    const auto& rows = asArray (value);
    WeightMatrix result;
    result.reserve (rows.size());
    for (const auto& row : rows)
        result.push_back (readWeightVector (row));
    return result;
}

int readSize (const nlohmann::json& value)
{
    if (! value.is_number())
        throwTypeError (value, "number");
    return value.get<int>();
}

int readShapeSize (const nlohmann::json& shape, const std::string& what)
{
    // Leading elements are not read, so a null there passes: [null, 8] gives 8 and [null, 1, 4, 8]
    // gives 4 * 8 = 32.
    const auto& elements = asArray (shape);
    if (elements.empty())
        throw ModelLoadError (what + " is empty");
    if (elements.size() == 4)
        return readSize (elements[2]) * readSize (elements[3]);
    return readSize (elements.back());
}

WeightMatrix transposeMatrix (const WeightMatrix& rows)
{
    // Returns early because front() on an empty vector is undefined.
    if (rows.empty())
        return {};

    const auto numColumns = rows.front().size();
    checkMatrixShape (rows, rows.size(), numColumns, "matrix to transpose");

    // A 2 x 3 input becomes three rows of two.
    WeightMatrix result (numColumns, WeightVector (rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < numColumns; ++j)
            result[j][i] = rows[i][j];
    return result;
}
} // namespace ferrox::neural
