/*
 * Stores a curve as vertices sorted by x and answers what y it has at a given x. evaluate searches
 * the warped vertex positions for the pair around |x| and passes them to segmentValueFor, which
 * computes that one segment and puts the sign of x back. insertVertex takes warped positions but
 * stores unwarped ones, so later warp changes bend the curve without touching the stored data.
 * toStateString and fromStateString carry the stored vertices as text. The search relies on the x
 * order that insertVertex and fromStateString keep.
 */
#include <tallow/Structures/src/Graph.hpp>
#include <tallow/Utils/src/Mathf.hpp>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

START_NAMESPACE_DISTRHO

namespace
{
constexpr const char* sourceName = "Structures/src/Graph";
constexpr double pi = 3.14159265358979323846;

// A record written from 32-bit floats takes at most 63 characters; even
// doubles of the longest form fit this many, so the buffer can never overrun.
constexpr int longestRecord = 3 * Mathf::maxHexFloatLength + 3 + 12 + 1;
// In a record the 3 covers the commas and the 12 an int of up to 11 characters with its semicolon.
// toStateString writes without checking for space, so a longer record format must still pass this
// test.
static_assert (Graph::maxVertices * longestRecord < Graph::stateStringCapacity, "state text buffer too small");

/** The integer part of 2 / l^2, capped where it would leave the 32-bit range (tiny tensions). */
int stairCount (float l) noexcept
{
    // For l = 0.5 this gives 8 steps. If l * l underflows to 0 the quotient is infinite, and the
    // cap keeps the cast defined.
    const float steps = 2.0f / (l * l);
    return steps >= 2147483647.0f ? INT_MAX : static_cast<int> (steps);
}

/** u^e; for e = 1 (zero curvature) pow returns u exactly, so the call is skipped. */
float powerOf (float u, float e) noexcept
{
    return e == 1.0f ? u : std::pow (u, e);
}
/**
    The segment value for a tension whose curvature l = CurveVertex::curvatureOf
    (tension) the caller already holds (the vertex keeps it with its tension).
*/
inline float segmentValueFor (float x, float tension, float l, CurveType type,
                              float x1, float y1, float x2, float y2) noexcept
{
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    const float m = std::fabs (x);

    // A vertical segment has no width to divide by, so the height of its right end is taken.
    if (x1 == x2)
        return s * y2;

    const float b = tension * 0.01f;

    const float w = x2 - x1;
    const float h = y2 - y1;
    const float u = (m - x1) / w;

    float y;
    switch (type)
    {
        case CurveType::SinglePower:
        {
            // The exponent runs from 1 at l = 0, a straight line, to 15 at |l| = 1. From (0, 0) to
            // (1, 1) with l = 0.5 it is 8, so u = 0.5 gives about 0.004; l = -0.5 mirrors that to
            // about 0.996.
            const float e = 14.0f * std::fabs (l) + 1.0f;
            y = l >= 0.0f ? y1 + h * powerOf (u, e)
                          : y2 - h * powerOf (1.0f - u, e);
            break;
        }
        case CurveType::DoublePower:
        {
            // Two power segments meeting at the middle: an S for positive
            // tension, the inverse S for negative.
            const float e = 14.0f * std::fabs (l) + 1.0f;
            const float xm = x1 + w / 2.0f;
            const float ym = y1 + h / 2.0f;

            if (m <= xm)
            {
                const float u1 = (m - x1) / (w / 2.0f);
                y = l >= 0.0f ? y1 + (h / 2.0f) * powerOf (u1, e)
                              : ym - (h / 2.0f) * powerOf (1.0f - u1, e);
            }
            else
            {
                // Here m lies above xm, so x2 - xm is not 0 as long as m does not pass x2.
                // evaluate guarantees that.
                const float u2 = (m - xm) / (x2 - xm);
                y = l <= 0.0f ? ym + (y2 - ym) * powerOf (u2, e)
                              : y2 - (y2 - ym) * powerOf (1.0f - u2, e);
            }
            break;
        }
        case CurveType::Stairs:
        {
            // Without curvature the step count would be unbounded, so the segment is drawn as the
            // straight line it tends to.
            if (l == 0.0f)
            {
                y = y1 + h * u;
            }
            else
            {
                const int n = stairCount (l);
                const auto steps = static_cast<float> (n);
                // With l = 0.5 there are 8 steps. Positive tension starts at y1 and gives 4/7 of h
                // at u = 0.5; negative tension starts one step up, at h / 8, and gives 4/8 there.
                y = b >= 0.0f ? y1 + h / (steps - 1.0f) * std::floor (steps * u)
                              : y1 + h / steps * std::floor ((steps - 1.0f) * u + 1.0f);
            }

            // At u = 1 the positive form reaches 8/7 of h in that example, so the result is held
            // between the ends. They are sorted first because a segment may fall.
            const float low = y1 < y2 ? y1 : y2;
            const float high = y1 < y2 ? y2 : y1;
            y = y < low ? low : (y > high ? high : y);
            break;
        }
        case CurveType::Wave:
        {
            // |2n + 1| half-periods of a cosine from y1 to y2.
            const float n = std::floor (100.0f * l);
            // The added half makes the wave finish at y2: for l = 0.5, n is 50 and the phase at x2
            // is 101 pi, where the cosine is -1 and v is 1.
            const float f = (n + 0.5f) / w;
            const double phase = 2.0 * pi * static_cast<double> (f) * static_cast<double> (m - x1);
            float v = static_cast<float> ((1.0 - std::cos (phase)) / 2.0);
            if (b < 0.0f)
                v = std::asin (v) * 2.0f / static_cast<float> (pi);
            y = y1 + h * v;
            break;
        }
        // fromStateString accepts any int as a type, so a number without a case ends here and x
        // passes through unchanged.
        default:
            return x;
    }

    return s * y;
}

} // namespace

Graph::Graph() noexcept
{
    // The first vertex is written directly, so that insertVertex has an entry to compare the
    // second one with.
    vertices[0] = CurveVertex (0.0f, 0.0f, 0.0f, CurveType::SinglePower, this);
    vertexCount = 1;
    insertVertex (1.0f, 1.0f, 0.0f, CurveType::SinglePower);
    stateString[0] = '\0';
}

float Graph::evaluate (float x) noexcept
{
    const float absX = std::fabs (x);
    // NaN passes this test. It then compares neither above nor below a vertex, so the search
    // returns the y of the first one it probes.
    if (absX > 1.0f)
    {
        d_safe_assert ("absX <= 1.0f", sourceName, 411);
        return x;
    }

    // The vertices belong to this curve: its own warp settings are theirs.
    const auto warpedX = [this] (CurveVertex& v) { return v.warpedXFor (horizontalWarpAmount, horizontalWarpType); };
    const auto warpedY = [this] (CurveVertex& v) { return v.warpedYFor (verticalWarpAmount, verticalWarpType); };

    // When no vertex matches exactly, lo ends at the first one whose warped x is above absX. With
    // vertices at 0, 0.25 and 1 and absX = 0.5, lo ends at 2, so the segment runs from vertex 1 to
    // vertex 2.
    int lo = 0;
    int hi = vertexCount - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const float w = warpedX (vertices[mid]);

        if (absX > w)
            lo = mid + 1;
        else if (absX < w)
            hi = mid - 1;
        else
            return x < 0.0f ? -warpedY (vertices[mid]) : warpedY (vertices[mid]);
    }

    // Only a curve that breaks the invariants (set up through the editing
    // calls, never through the state text) leaves x outside the vertices:
    // hold the nearest end value rather than read outside the list.
    if (vertexCount == 0)
        return x;
    if (lo == 0 || lo >= vertexCount)
    {
        auto& end = vertices[lo == 0 ? 0 : vertexCount - 1];
        return x < 0.0f ? -warpedY (end) : warpedY (end);
    }

    auto& left = vertices[lo - 1];
    auto& right = vertices[lo];
    return segmentValueFor (x, left.getTension(), left.getCurvature(), left.getType(),
                            warpedX (left), warpedY (left), warpedX (right), warpedY (right));
}

float Graph::segmentValue (float x, float tension, CurveType type,
                           float x1, float y1, float x2, float y2) noexcept
{
    return segmentValueFor (x, tension, CurveVertex::curvatureOf (tension), type, x1, y1, x2, y2);
}

void Graph::insertVertex (float x, float y, float tension, CurveType type) noexcept
{
    if (vertexCount >= maxVertices)
        return;

    // Vertices move up one slot from the end until the place is free. The strict comparison puts a
    // new vertex behind those at the same x: adding 0.5 to 0, 0.5, 1 fills slot 2.
    int slot = vertexCount;
    while (slot > 0 && vertices[slot - 1].warpedX() > x)
    {
        vertices[slot] = vertices[slot - 1];
        --slot;
    }

    vertices[slot] = CurveVertex (CurveVertex::unwarp (x, horizontalWarpAmount, static_cast<WarpType> (horizontalWarpType)),
                                  CurveVertex::unwarp (y, verticalWarpAmount, static_cast<WarpType> (verticalWarpType)),
                                  tension, type, this);
    ++vertexCount;
}

// The index is used unchecked. The last slot keeps its old content after the shift; only the lower
// count takes it out of the curve.
void Graph::removeVertex (int index) noexcept
{
    for (int i = index; i < vertexCount - 1; ++i)
        vertices[i] = vertices[i + 1];
    --vertexCount;
}

// Reporting does not stop the call: index 120 still yields slot 98. The reference names a slot, so
// after an insertion or removal it may show another vertex.
CurveVertex& Graph::vertexAt (int index) noexcept
{
    if (index >= vertexCount)
        d_safe_assert ("index < vertexCount", sourceName, 517);

    // Stale slots may be handed out, but never memory outside the array.
    return vertices[index < 0 ? 0 : (index >= maxVertices ? maxVertices - 1 : index)];
}

void Graph::setTensionAt (int index, float tension) noexcept
{
    vertexAt (index).setTension (tension);
}

// The returned pointer leads into this object and the next call overwrites the text. An empty
// curve gives an empty string.
const char* Graph::toStateString() noexcept
{
    char* out = stateString;
    *out = '\0';

    for (int i = 0; i < vertexCount; ++i)
    {
        const auto& vertex = vertices[i];
        out += Mathf::formatHexFloat (out, vertex.getX());
        *out++ = ',';
        out += Mathf::formatHexFloat (out, vertex.getY());
        *out++ = ',';
        out += Mathf::formatHexFloat (out, vertex.getTension());
        out += std::snprintf (out, (size_t) (stateString + stateStringCapacity - out), ",%d;",
                              static_cast<int> (vertex.getType()));
    }

    return stateString;
}

namespace
{
struct ParsedRecord
{
    double x, y, tension;
    int type;
};

// The cursor moves only on success; a parse that consumes nothing counts as failure.
bool readNumber (const char*& cursor, double& value) noexcept
{
    const char* end = cursor;
    value = Mathf::parseHexFloat (cursor, &end);
    if (end == cursor)
        return false;
    cursor = end;
    return true;
}

bool readInteger (const char*& cursor, int& value) noexcept
{
    char* end = nullptr;
    // errno is the only sign of overflow where long has 32 bits; where it is wider, the INT_MIN
    // and INT_MAX tests catch values such as 3000000000. The caller's errno is put back
    // afterwards.
    const int savedErrno = errno;
    errno = 0;
    const long parsed = std::strtol (cursor, &end, 10);
    const bool overflow = errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX;
    errno = savedErrno;

    if (end == cursor || overflow)
        return false;
    value = static_cast<int> (parsed);
    cursor = end;
    return true;
}

// The terminating NUL matches neither separator in use, so a text cut short fails here and is not
// read past its end.
bool readSeparator (const char*& cursor, char separator) noexcept
{
    if (*cursor != separator)
        return false;
    ++cursor;
    return true;
}

bool inRange (double value, double low, double high) noexcept
{
    return value >= low && value <= high; // false for NaN
}
} // namespace

const char* Graph::fromStateString (const char* text) noexcept
{
    if (text == nullptr)
        return nullptr;

    ParsedRecord records[maxVertices];
    int count = 0;
    const char* cursor = text;
    const char* lastSeparator = nullptr;

    while (*cursor != '\0')
    {
        // Tested before the slot is used, so a 100th record is refused rather than written behind
        // the array.
        if (count == maxVertices)
            return nullptr;

        auto& record = records[count];
        if (! (readNumber (cursor, record.x) && readSeparator (cursor, ',')
               && readNumber (cursor, record.y) && readSeparator (cursor, ',')
               && readNumber (cursor, record.tension) && readSeparator (cursor, ',')
               && readInteger (cursor, record.type) && readSeparator (cursor, ';')))
            return nullptr;

        // Checked in double, before rounding, so the conversions below stay in range.
        if (! (inRange (record.x, 0.0, 1.0) && inRange (record.y, 0.0, 1.0)
               && inRange (record.tension, -100.0, 100.0)))
            return nullptr;

        lastSeparator = cursor - 1;
        ++count;
    }

    if (count < 2)
        return nullptr;

    // The lookup relies on these: the curve spans x 0..1 in order.
    float previousX = 0.0f;
    // Order is checked on the rounded floats, since those are what gets stored. Equal neighbours
    // are allowed and form a vertical segment.
    for (int i = 0; i < count; ++i)
    {
        const auto x = static_cast<float> (records[i].x);
        if ((i == 0 && x != 0.0f) || (i == count - 1 && x != 1.0f) || x < previousX)
            return nullptr;
        previousX = x;
    }

    // Nothing can fail from here on, so the curve is replaced completely or not at all.
    for (int i = 0; i < count; ++i)
        vertices[i] = CurveVertex (static_cast<float> (records[i].x),
                                   static_cast<float> (records[i].y),
                                   static_cast<float> (records[i].tension),
                                   static_cast<CurveType> (records[i].type),
                                   this);
    vertexCount = count;
    return lastSeparator;
}

END_NAMESPACE_DISTRHO
