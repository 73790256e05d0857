#pragma once

#include <tallow/Structures/src/CurveVertex.hpp>

START_NAMESPACE_DISTRHO

/**
    The transfer curve of the waveshaper: up to 99 vertices in the unit
    square, each carrying the type and tension of the segment that starts at
    it, plus a horizontal and a vertical warp that bend the whole curve
    without moving the stored vertices, and a bipolar flag that the plug-in
    applies around the lookup.

    A Graph is a plain value: it owns no heap memory (its state text lives in
    a fixed buffer) and copies byte for byte. A copy's vertices still point at
    the source, so whoever copies one must point them at the copy.

    Not thread-safe, not even evaluate (it refreshes the vertex caches): each
    instance belongs to one thread.
*/
class Graph
{
public:
    static constexpr int maxVertices = 99;
    /** 99 records of up to 260 characters, plus the NUL. */
    static constexpr int stateStringCapacity = maxVertices * 260 + 1;

    /** The identity line from (0, 0) to (1, 1). */
    Graph() noexcept;

    /**
        The curve value at x, -1 <= x <= 1, with odd symmetry for negative x.
        Outside that range it reports and returns x unchanged.
    */
    float evaluate (float x) noexcept;

    /** The value at x (signed, odd symmetry) of one segment from (x1, y1) to (x2, y2). */
    static float segmentValue (float x, float tension, CurveType type,
                               float x1, float y1, float x2, float y2) noexcept;

    /**
        Adds a vertex at a position given in warped coordinates, after every
        vertex whose warped x is not greater. A full curve is left unchanged.
    */
    void insertVertex (float x, float y, float tension, CurveType type) noexcept;
    /** Removes the vertex at index, which must be below getVertexCount(). */
    void removeVertex (int index) noexcept;
    /** The vertex in a slot; an index not below getVertexCount() is reported. */
    CurveVertex& vertexAt (int index) noexcept;

    int getVertexCount() const noexcept { return vertexCount; }
    void clear() noexcept { vertexCount = 0; }
    void setTensionAt (int index, float tension) noexcept;

    void setHorizontalWarpAmount (float amount) noexcept { horizontalWarpAmount = amount; }
    void setVerticalWarpAmount (float amount) noexcept { verticalWarpAmount = amount; }
    void setHorizontalWarpType (int warpType) noexcept { horizontalWarpType = warpType; }
    void setVerticalWarpType (int warpType) noexcept { verticalWarpType = warpType; }
    float getHorizontalWarpAmount() const noexcept { return horizontalWarpAmount; }
    float getVerticalWarpAmount() const noexcept { return verticalWarpAmount; }
    int getHorizontalWarpType() const noexcept { return horizontalWarpType; }
    int getVerticalWarpType() const noexcept { return verticalWarpType; }
    void setBipolarMode (bool bipolar) noexcept { bipolarMode = bipolar; }
    bool isBipolarMode() const noexcept { return bipolarMode; }

    /**
        Writes every vertex as "x,y,tension,type;" (hexadecimal floats, stored
        coordinates) into this curve's own text buffer and returns it.
    */
    const char* toStateString() noexcept;

    /**
        Replaces the vertices with those of a state string and returns a
        pointer to its last ";". The text comes from host projects, so it is
        checked whole before anything changes: 2 to 99 well-formed records,
        the first x 0 and the last 1, x never decreasing, x and y within 0..1,
        tensions within -100..100. Anything else returns nullptr and leaves
        the curve as it was. Warp settings and the bipolar flag are not part
        of the text and stay as they are.
    */
    const char* fromStateString (const char* text) noexcept;

private:
    CurveVertex vertices[maxVertices];
    int32_t vertexCount = 0;
    float horizontalWarpAmount = 0.0f;
    float verticalWarpAmount = 0.0f;
    int32_t horizontalWarpType = 0;
    int32_t verticalWarpType = 0;
    bool bipolarMode = false;
    char stateString[stateStringCapacity];
};

END_NAMESPACE_DISTRHO
