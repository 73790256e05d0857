#pragma once

#include <cmath>

namespace toolbar_layout
{
/** A single-precision size rounded to the nearest pixel, halves to even (52.5 gives 52). */
inline int nearest (float size) noexcept
{
    return (int) std::nearbyint (size);
}
} // namespace toolbar_layout
