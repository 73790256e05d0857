#pragma once

#include "DistrhoUtils.hpp"

#include <cstdint>

START_NAMESPACE_DISTRHO

class Graph;

/** Shape of the curve segment that starts at a vertex. */
enum class CurveType : int32_t
{
    SinglePower = 0,
    DoublePower = 1,
    Stairs = 2,
    Wave = 3
};

/** A global bend of the curve along one axis; any value not listed behaves as None. */
enum class WarpType : int32_t
{
    None = 0,
    BendPlus = 1,
    BendMinus = 2,
    BendPlusMinus = 3,
    SkewPlus = 4,
    SkewMinus = 5,
    SkewPlusMinus = 6
};

/**
    One vertex of the transfer curve, with the tension and type of the
    segment that starts at it.

    The stored coordinates are unwarped; the warped ones, which the lookup and
    the editor use, are cached together with the warp amount and type they
    were computed for, so they are recomputed only when the owner's warp
    settings move. Reading them therefore writes the cache.
*/
class CurveVertex
{
public:
    CurveVertex() noexcept = default;
    CurveVertex (float x, float y, float tension, CurveType type, Graph* graph) noexcept;

    /** The horizontally warped x, from cache. */
    float warpedX() noexcept;
    /** The vertically warped y, from cache. */
    float warpedY() noexcept;

    /**
        The same, for warp settings the caller holds (the owning curve's own):
        the curve's lookup reads these for every sample, so the cache check is
        inline and the owner is not asked again.
    */
    float warpedXFor (float amount, int32_t warpType) noexcept
    {
        if (xCacheDirty || amount != xCacheAmount || warpType != xCacheType)
            return refreshCache (x, xCacheDirty, cachedWarpedX, xCacheAmount, xCacheType, amount, warpType);
        return cachedWarpedX;
    }

    float warpedYFor (float amount, int32_t warpType) noexcept
    {
        if (yCacheDirty || amount != yCacheAmount || warpType != yCacheType)
            return refreshCache (y, yCacheDirty, cachedWarpedY, yCacheAmount, yCacheType, amount, warpType);
        return cachedWarpedY;
    }

    /** Moves the vertex to a position given in warped coordinates. */
    void setPosition (float warpedX, float warpedY) noexcept;
    void setX (float warpedX) noexcept;
    void setY (float warpedY) noexcept;

    /** The stored, unwarped coordinates (what the state string carries). */
    float getX() const noexcept { return x; }
    float getY() const noexcept { return y; }

    void setTension (float newTension) noexcept;
    float getTension() const noexcept { return tension; }
    /**
        The signed curvature l of the segment's tension b = tension / 100,
        |b|^1.2 with the sign of b: what the segment shapes are built on. It
        depends on the tension alone, so it is kept with it rather than
        recomputed (a float pow) for every lookup.
    */
    float getCurvature() const noexcept { return curvature; }
    static float curvatureOf (float tension) noexcept;
    void setType (CurveType newType) noexcept { type = static_cast<int32_t> (newType); }
    CurveType getType() const noexcept { return static_cast<CurveType> (type); }
    void setGraph (Graph* newGraph) noexcept { graph = newGraph; }

    /** Bends a coordinate in 0..1; every type maps 0 to 0 and 1 to 1 and is monotonic. */
    static float warp (float v, float amount, WarpType warpType) noexcept;
    /** The exact inverse of warp. */
    static float unwarp (float v, float amount, WarpType warpType) noexcept;

private:
    static float refreshCache (float stored, bool& dirty, float& cached, float& cachedAmount, int32_t& cachedType,
                               float amount, int32_t warpType) noexcept;
    float horizontalAmount() const noexcept;
    int32_t horizontalType() const noexcept;
    float verticalAmount() const noexcept;
    int32_t verticalType() const noexcept;

    float x = 0.0f;
    float y = 0.0f;
    bool xCacheDirty = true;
    bool yCacheDirty = true;
    float tension = 0.0f;
    float curvature = 0.0f; // curvatureOf (tension), set with it
    float cachedWarpedX = 0.0f;
    float cachedWarpedY = 0.0f;
    float xCacheAmount = 0.0f;
    float yCacheAmount = 0.0f;
    int32_t xCacheType = 0;
    int32_t yCacheType = 0;
    int32_t type = static_cast<int32_t> (CurveType::SinglePower);
    Graph* graph = nullptr; // not owned: the curve whose warp settings apply
};

END_NAMESPACE_DISTRHO
