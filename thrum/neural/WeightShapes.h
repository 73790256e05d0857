#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ferrox::neural
{
/**
    Raised when weight data has the wrong shape for the network it is meant
    for: too few or too many rows or values, rows of unequal length, or a
    document that does not describe this network. Nothing has been written to
    the network when it is raised.
*/
class ModelLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using WeightVector = std::vector<float>;
using WeightMatrix = std::vector<std::vector<float>>;

/** Throws ModelLoadError unless `values` holds exactly `size` numbers. */
void checkVectorShape (const WeightVector& values, std::size_t size, const std::string& what);

/** Throws ModelLoadError unless `rows` holds exactly numRows rows of numColumns numbers each. */
void checkMatrixShape (const WeightMatrix& rows, std::size_t numRows, std::size_t numColumns, const std::string& what);
} // namespace ferrox::neural
