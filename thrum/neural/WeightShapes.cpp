/*
 * Compares the dimensions of weight arrays with the expected ones and throws ModelLoadError,
 * naming the array, the expected count and the count found.
 */
#include "WeightShapes.h"

namespace ferrox::neural
{
namespace
{
// Only a count of 1 takes the singular, so 0 gives "0 numbers".
std::string countText (std::size_t count, const char* singular, const char* plural)
{
    return std::to_string (count) + " " + (count == 1 ? singular : plural);
}
} // namespace

void checkVectorShape (const WeightVector& values, std::size_t size, const std::string& what)
{
    if (values.size() != size)
        throw ModelLoadError (what + " must hold " + countText (size, "number", "numbers") + ", but holds "
                              + std::to_string (values.size()));
}

void checkMatrixShape (const WeightMatrix& rows, std::size_t numRows, std::size_t numColumns, const std::string& what)
{
    if (rows.size() != numRows)
        throw ModelLoadError (what + " must have " + countText (numRows, "row", "rows") + ", but has "
                              + std::to_string (rows.size()));

    // Rows are separate vectors and may differ in length, so each is checked by itself. The first
    // wrong one is reported by its zero-based index.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() != numColumns)
            throw ModelLoadError (what + " row " + std::to_string (r) + " must hold "
                                  + countText (numColumns, "number", "numbers") + ", but holds "
                                  + std::to_string (rows[r].size()));
}
} // namespace ferrox::neural
