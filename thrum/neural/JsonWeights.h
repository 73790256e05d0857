#pragma once

#include "WeightShapes.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ferrox::neural
{
/**
    Reads a JSON array of numbers as floats. A value that is not an array, or
    an element that is not a number (booleans included), raises the JSON
    library's type_error 302 naming the type found.
*/
WeightVector readWeightVector (const nlohmann::json& value);

/** Reads a JSON array of arrays of numbers as rows of floats; rows may differ in length (check the shape after). */
WeightMatrix readWeightMatrix (const nlohmann::json& value);

/** Reads a JSON number as a 32-bit size; anything else raises type_error 302. */
int readSize (const nlohmann::json& value);

/**
    The size a layer-list shape array stands for: element 2 times element 3
    of a four-element shape, otherwise the last element. An empty shape
    raises ModelLoadError; a null where a size is read raises type_error 302.
*/
int readShapeSize (const nlohmann::json& shape, const std::string& what);

/** Swaps rows and columns; rows of unequal length raise ModelLoadError. */
WeightMatrix transposeMatrix (const WeightMatrix& rows);
} // namespace ferrox::neural
