#pragma once

#include <algorithm>
#include <cmath>

namespace ferrox
{
/**
    True when two values are equal up to float rounding: within the smallest
    normal float of each other, or within float epsilon relative to the larger
    magnitude. Values that are not finite compare exactly. Used to tell a real
    change from a rounding echo (host value echoes, repeated smoothing targets).
*/
template <typename T>
[[nodiscard]] bool isApproximatelyEqual (T a, T b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    constexpr auto smallestNormalFloat = static_cast<T> (1.1754944e-38);
    constexpr auto floatEpsilon = static_cast<T> (1.1920929e-7);

    const auto difference = std::abs (a - b);
    return difference <= smallestNormalFloat
        || difference <= std::max (std::abs (a), std::abs (b)) * floatEpsilon;
}
} // namespace ferrox
