/*
 * Bends vertex coordinates along each axis and undoes that bend, so a vertex can store plain
 * positions while its readers see warped ones. Setters take a warped coordinate, run it through
 * the inverse under the owning graph's current settings and mark that axis dirty. The next read
 * warps the stored value again and caches it with the amount and type used. The warp settings live
 * in the graph, so changing them moves the warped position and leaves the stored one alone.
 */
#include <tallow/Structures/src/CurveVertex.hpp>
#include <tallow/Structures/src/Graph.hpp>

#include <cmath>

START_NAMESPACE_DISTRHO

namespace
{
// Both bends keep 0, 0.5 and 1 in place; bendIn pulls the halves towards the
// middle, bendOut pushes them towards the ends. Each inverts itself with 1/k.
float bendIn (float v, float k) noexcept
{
    // Each half is scaled to 0..1, raised to k and scaled back. With k = 3, 0.25 becomes (1 -
    // 0.5^3) / 2 = 0.4375, and k = 1/3 brings it back to 0.25.
    if (v < 0.5f)
        return (1.0f - std::pow (1.0f - 2.0f * v, k)) / 2.0f;
    if (v > 0.5f)
        return (1.0f + std::pow (2.0f * v - 1.0f, k)) / 2.0f;
    return v;
}

float bendOut (float v, float k) noexcept
{
    // With k = 3, 0.25 becomes 0.5^3 / 2 = 0.0625.
    if (v < 0.5f)
        return std::pow (2.0f * v, k) / 2.0f;
    if (v > 0.5f)
        return 1.0f - std::pow (2.0f - 2.0f * v, k) / 2.0f;
    return v;
}

/** The warp table; the inverse is the same table with every exponent e replaced by 1/e. */
float applyWarp (float v, float amount, WarpType warpType, bool inverse) noexcept
{
    const auto exponent = [inverse] (float e) { return inverse ? 1.0f / e : e; };
    // Amount 0 gives exponent 1, which changes nothing, and amount 1 gives 3, or 1/3 for the
    // inverse.
    const float k = exponent (2.0f * amount + 1.0f);

    switch (warpType)
    {
        case WarpType::BendPlus:
            return bendIn (v, k);
        case WarpType::BendMinus:
            return bendOut (v, k);
        case WarpType::BendPlusMinus:
            // The amount is centred on 0.5 here: the exponent is 3 at either end, 2 at 0.25 and
            // 0.75, and nears 1 at the middle, so the two bends meet without a jump.
            if (amount < 0.5f)
                return bendIn (v, exponent (2.0f * (1.0f - 2.0f * amount) + 1.0f));
            if (amount > 0.5f)
                return bendOut (v, exponent (2.0f * (2.0f * amount - 1.0f) + 1.0f));
            return v;
        case WarpType::SkewPlus:
            // Lifts the curve: with k = 3, 0.5 becomes 0.875, while SkewMinus takes it down to
            // 0.125.
            return 1.0f - std::pow (1.0f - v, k);
        case WarpType::SkewMinus:
            return std::pow (v, k);
        case WarpType::SkewPlusMinus:
            if (amount < 0.5f)
                return 1.0f - std::pow (1.0f - v, exponent ((0.5f - amount) * 4.0f + 1.0f));
            if (amount > 0.5f)
                return std::pow (v, exponent ((amount - 0.5f) * 4.0f + 1.0f));
            return v;
        case WarpType::None:
        default:
            return v;
    }
}
} // namespace

// Takes x and y as stored, unwarped values, unlike setPosition, which expects warped ones.
CurveVertex::CurveVertex (float newX, float newY, float newTension, CurveType newType, Graph* owner) noexcept
    : x (newX), y (newY), tension (newTension), curvature (curvatureOf (newTension)),
      type (static_cast<int32_t> (newType)), graph (owner)
{
}

void CurveVertex::setTension (float newTension) noexcept
{
    tension = newTension;
    curvature = curvatureOf (newTension);
}

float CurveVertex::curvatureOf (float newTension) noexcept
{
    // A tension of 0 (the default, straight segment) gives exactly what pow
    // gives for it, +0.
    const float b = newTension * 0.01f;
    if (b == 0.0f)
        return 0.0f;
    // pow of a negative base with a fractional exponent is NaN, so the sign is taken out and put
    // back: tensions of 50 and -50 give about 0.435 and -0.435.
    return b >= 0.0f ? std::pow (b, 1.2f) : -std::pow (-b, 1.2f);
}

float CurveVertex::warp (float v, float amount, WarpType warpType) noexcept
{
    return applyWarp (v, amount, warpType, false);
}

float CurveVertex::unwarp (float v, float amount, WarpType warpType) noexcept
{
    return applyWarp (v, amount, warpType, true);
}

// Without a graph the amount and type are both 0, which is WarpType::None, so coordinates pass
// through unchanged.
float CurveVertex::horizontalAmount() const noexcept { return graph != nullptr ? graph->getHorizontalWarpAmount() : 0.0f; }
int32_t CurveVertex::horizontalType() const noexcept { return graph != nullptr ? graph->getHorizontalWarpType() : 0; }
float CurveVertex::verticalAmount() const noexcept { return graph != nullptr ? graph->getVerticalWarpAmount() : 0.0f; }
int32_t CurveVertex::verticalType() const noexcept { return graph != nullptr ? graph->getVerticalWarpType() : 0; }

// Shared by both axes: the caller passes in the flag, value and key of the axis it wants.
float CurveVertex::refreshCache (float stored, bool& dirty, float& cached, float& cachedAmount, int32_t& cachedType,
                                 float amount, int32_t warpType) noexcept
{
    // A NaN amount never equals the cached one, so it is never served stale.
    if (dirty || amount != cachedAmount || warpType != cachedType)
    {
        cachedAmount = amount;
        cachedType = warpType;
        cached = warp (stored, amount, static_cast<WarpType> (warpType));
        dirty = false;
    }

    return cached;
}

float CurveVertex::warpedX() noexcept
{
    return refreshCache (x, xCacheDirty, cachedWarpedX, xCacheAmount, xCacheType, horizontalAmount(), horizontalType());
}

float CurveVertex::warpedY() noexcept
{
    return refreshCache (y, yCacheDirty, cachedWarpedY, yCacheAmount, yCacheType, verticalAmount(), verticalType());
}

void CurveVertex::setPosition (float newWarpedX, float newWarpedY) noexcept
{
    setX (newWarpedX);
    setY (newWarpedY);
}

void CurveVertex::setX (float newWarpedX) noexcept
{
    x = unwarp (newWarpedX, horizontalAmount(), static_cast<WarpType> (horizontalType()));
    // The amount and type have not changed, so without the flag the next read would return the old
    // position.
    xCacheDirty = true;
}

void CurveVertex::setY (float newWarpedY) noexcept
{
    y = unwarp (newWarpedY, verticalAmount(), static_cast<WarpType> (verticalType()));
    yCacheDirty = true;
}

END_NAMESPACE_DISTRHO
