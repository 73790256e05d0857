/*
 * Collects a circuit drawing in memory and turns it into SVG text. Callers first name points on
 * the sheet, or get them from the op-amp and transistor methods, and then refer to them by name,
 * so a point has to exist before a part or wire uses it. The drawing methods fill shared lists:
 * strokes and filled shapes are only painted, bodies serve only the layout check, and segments and
 * texts feed both the picture and that check. toSvg derives the junction dots from the segments
 * and writes everything out, while findLayoutProblems compares the recorded boxes and reports
 * clashes as messages.
 */
#include "Schematic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

namespace schematic
{
namespace
{
std::string num (int value)
{
    return std::to_string (value);
}

// Works one character at a time into a new string, so the ampersands it adds are not escaped
// again.
std::string escape (const std::string& text)
{
    std::string out;
    for (auto c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

/**
    A generous estimate of a text's width at the drawings' 11-unit font, in
    tenths of a unit: wide enough for the common sans-serif faces, so that
    labels that pass the layout check stay apart on other systems too.
*/
int estimatedWidthTenths (const std::string& text)
{
    // For example "R1" gives 75 + 40 = 115 tenths, which addText rounds up to 12 units.
    int tenths = 0;
    for (const auto c : text)
    {
        if (((unsigned char) c & 0xc0) == 0x80)
            continue; // continues a UTF-8 character
        if (std::strchr ("mwMW", c) != nullptr)
            tenths += 100;
        else if (std::strchr ("ijl1/.,: ", c) != nullptr)
            tenths += 40;
        else if (std::isupper ((unsigned char) c) || std::isdigit ((unsigned char) c) || c == '+' || c == '_')
            tenths += 75;
        else
            tenths += 65;
    }
    return tenths;
}

int sign (int v)
{
    return (v > 0) - (v < 0);
}

std::string line (Point a, Point b)
{
    return "<line x1=\"" + num (a.x) + "\" y1=\"" + num (a.y) + "\" x2=\"" + num (b.x) + "\" y2=\"" + num (b.y) + "\"/>";
}

std::string pointList (const std::vector<Point>& pts)
{
    std::string out;
    for (const auto& p : pts)
        out += (out.empty() ? "" : " ") + num (p.x) + "," + num (p.y);
    return out;
}

/**
    The frame of a part lying from a to b: u runs along the part from a
    towards b, v across it (up for a horizontal part, left for a vertical
    one), both measured from the middle of the part.
*/
struct Frame
{
    // Presumes that a and b share an x or a y. With a = (0,0) and b = (40,0), u is (1,0), v is
    // (0,-1) and the middle is (20,0); v is negative because y grows downwards in SVG. Swapping a
    // and b reverses u but leaves v alone, so labels and bumps keep their side.
    Frame (Point a, Point b)
        : ux (sign (b.x - a.x)), uy (sign (b.y - a.y)), vx (uy != 0 ? -1 : 0), vy (ux != 0 ? -1 : 0),
          mid { (a.x + b.x) / 2, (a.y + b.y) / 2 }
    {
    }

    Point map (int u, int v) const { return { mid.x + u * ux + v * vx, mid.y + u * uy + v * vy }; }

    /** A local position given in fractions of a unit, rounded to the grid. */
    Point map (double u, double v) const
    {
        // Halves round away from zero. Both arguments must be of the same kind, since a call
        // mixing int and double would fit neither overload better.
        return { mid.x + (int) std::lround (u * ux + v * vx), mid.y + (int) std::lround (u * uy + v * vy) };
    }

    bool horizontal() const { return uy == 0; }

    // The declaration order matters: members are initialised in this order, and vx and vy are
    // computed from uy and ux.
    int ux, uy, vx, vy;
    Point mid;
};

/** How far a symbol reaches along its part (half its length) and to either side of it. */
struct Extent
{
    int halfLength, towardsV, awayFromV;
};

// These numbers must agree with the coordinates in drawSymbol: the leads stop at halfLength, the
// body box is made from all three values, and part() places its label by the two side reaches. The
// light-dependent resistor reaches 22 towards v because its arrows start there.
Extent extentOf (Symbol symbol)
{
    switch (symbol)
    {
        case Symbol::resistor: return { 16, 6, 6 };
        case Symbol::variableResistor: return { 16, 10, 10 };
        case Symbol::lightDependentResistor: return { 16, 22, 6 };
        case Symbol::capacitor: return { 3, 10, 10 };
        case Symbol::inductor: return { 16, 5, 1 };
        case Symbol::diodePair: return { 14, 15, 15 };
    }
    return { 16, 6, 6 };
}

/** An arrow head at tip, pointing away from the local point it comes from. */
std::vector<Point> arrowHead (const Frame& f, double fromU, double fromV, double tipU, double tipV)
{
    // The two points must differ, as their distance is a divisor below. The head is 6 units long
    // and 2.5 to each side of its axis before rounding: from (0,20) to (0,7) the base lies at v =
    // 13 with corners at u = 2.5 and -2.5, which become 3 and -3 on the grid.
    const auto du = tipU - fromU, dv = tipV - fromV;
    const auto length = std::sqrt (du * du + dv * dv);
    const auto eu = du / length, ev = dv / length;
    const auto backU = tipU - 6.0 * eu, backV = tipV - 6.0 * ev;
    return { f.map (tipU, tipV), f.map (backU - 2.5 * ev, backV + 2.5 * eu), f.map (backU + 2.5 * ev, backV - 2.5 * eu) };
}

Quantity quantityOf (Symbol symbol)
{
    switch (symbol)
    {
        case Symbol::resistor:
        case Symbol::variableResistor:
        case Symbol::lightDependentResistor: return Quantity::resistance;
        case Symbol::capacitor: return Quantity::capacitance;
        case Symbol::inductor: return Quantity::inductance;
        case Symbol::diodePair: return Quantity::none;
    }
    return Quantity::none;
}

// The fill is set on the element itself because these shapes are written after the stroked group
// has closed and inherit nothing from it.
std::string polygon (const std::vector<Point>& pts)
{
    return "<polygon points=\"" + pointList (pts) + "\" fill=\"black\"/>";
}
} // namespace

bool Sheet::Box::intersects (const Box& other) const noexcept
{
    // The comparisons are strict, so boxes that merely share an edge do not intersect: one ending
    // at x = 20 and one starting at x = 20 pass.
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

Sheet::Sheet (int w, int h) : width (w), height (h)
{
    if (w <= 0 || h <= 0)
        throw std::invalid_argument ("a sheet needs a positive size");
}

void Sheet::point (const std::string& name, int x, int y)
{
    // emplace leaves an existing entry untouched and reports it, so a repeated name is an error
    // and never moves a point that parts already use.
    if (! points.emplace (name, Point { x, y }).second)
        throw std::invalid_argument ("point defined twice: " + name);
}

Point Sheet::at (const std::string& name) const
{
    const auto found = points.find (name);
    if (found == points.end())
        throw std::invalid_argument ("no point named " + name);
    return found->second;
}

// Use this for conductors that can join others: it both paints the line and records it for the
// junction dots and the layout check. Lines inside a symbol go straight to strokes instead, which
// keeps them out of both.
void Sheet::addSegment (Point a, Point b)
{
    if (a.x != b.x && a.y != b.y)
        throw std::invalid_argument ("wires run horizontally or vertically: (" + num (a.x) + "," + num (a.y) + ") to (" + num (b.x) + ","
                                     + num (b.y) + ")");
    // A segment without length would still count as two connections at its point and could raise a
    // false junction dot there.
    if (a.x == b.x && a.y == b.y)
        return;
    segments.push_back ({ a, b });
    strokes.push_back (line (a, b));
}

// y is the text's baseline; the box reserves 9 units above it and 2 below. The width is an
// estimate, so the box is as good as estimatedWidthTenths.
void Sheet::addText (int x, int y, const std::string& text, const char* anchor)
{
    const auto w = (estimatedWidthTenths (text) + 9) / 10;
    // The anchor is wrapped in a std::string so that characters are compared, not pointers. With a
    // width of 12 at x = 100, "middle" spans 94 to 106, "end" 88 to 100 and "start" 100 to 112.
    const auto left = anchor == std::string ("middle") ? x - w / 2 : anchor == std::string ("end") ? x - w : x;
    texts.push_back ({ x, y, text, anchor, { left, y - 9, left + w, y + 2 } });
}

void Sheet::addBody (Box box, const std::string& what)
{
    bodies.emplace_back (box, what);
}

// Draws the leads and the symbol between a and b and records its body, but neither a label nor an
// entry in parts; part() and pot() add those.
void Sheet::drawSymbol (Symbol symbol, Point a, Point b)
{
    const Frame f (a, b);
    const auto e = extentOf (symbol);
    // One of the two differences is zero for a straight part, so the sum is its length.
    const auto span = std::abs (b.x - a.x) + std::abs (b.y - a.y);
    // Leaves at least 4 units of lead at each end: a resistor needs 2 * 16 + 8 = 40 units, a
    // capacitor 2 * 3 + 8 = 14.
    if (span < 2 * e.halfLength + 8)
        throw std::invalid_argument ("too little room for a part between (" + num (a.x) + "," + num (a.y) + ") and (" + num (b.x) + ","
                                     + num (b.y) + ")");

    // The leads are segments, so each end of a part counts as one connection where it meets a
    // wire.
    addSegment (a, f.map (-e.halfLength, 0));
    addSegment (f.map (e.halfLength, 0), b);

    const auto zigzag = [&]
    {
        std::vector<Point> pts;
        // Nine points, 4 units apart from u = -16 to 16. The first and last lie on the axis to
        // meet the leads, the others alternate between v = 6 and -6.
        for (int k = 0; k <= 8; ++k)
            pts.push_back (f.map (-16 + 4 * k, k == 0 || k == 8 ? 0 : (k % 2 == 1 ? 6 : -6)));
        strokes.push_back ("<polyline points=\"" + pointList (pts) + "\"/>");
    };

    switch (symbol)
    {
        case Symbol::resistor:
            zigzag();
            break;

        case Symbol::variableResistor:
            zigzag();
            // The shaft stops at (10,8), inside the arrow head whose tip is at (12,10), so that
            // its round end does not blunt the tip.
            strokes.push_back (line (f.map (-12, -10), f.map (10, 8)));
            filled.push_back (polygon (arrowHead (f, -12.0, -10.0, 12.0, 10.0)));
            break;

        case Symbol::lightDependentResistor:
            zigzag();
            // Two parallel arrows come in from v = 22 and end at v = 10, clear of the zigzag's
            // peaks at 6.
            for (const auto u : { -10, 2 })
            {
                strokes.push_back (line (f.map (u, 22), f.map (u + 5, 12)));
                filled.push_back (polygon (arrowHead (f, u, 22.0, u + 6.0, 10.0)));
            }
            break;

        case Symbol::capacitor:
            strokes.push_back ("<g stroke-width=\"2\">" + line (f.map (-3, -10), f.map (-3, 10)) + line (f.map (3, -10), f.map (3, 10)) + "</g>");
            break;

        case Symbol::inductor:
        {
            // Keeps the bumps on the +v side whichever way the part runs. From left to right the
            // expression is 1 * -1 - 0 = -1, giving sweep 1; from right to left it is 1, giving
            // sweep 0, and both bulge upwards. extentOf relies on this with its 5 units towards v
            // and 1 away.
            const auto sweep = f.ux * f.vy - f.uy * f.vx < 0 ? "1" : "0";
            auto start = f.map (-16, 0);
            std::string d = "M" + num (start.x) + " " + num (start.y);
            // Four half circles of radius 4, each spanning 8 units, fill the 32 units between the
            // leads.
            for (int k = 1; k <= 4; ++k)
            {
                const auto end = f.map (-16 + 8 * k, 0);
                d += std::string (" A4 4 0 0 ") + sweep + " " + num (end.x) + " " + num (end.y);
            }
            strokes.push_back ("<path d=\"" + d + "\"/>");
            break;
        }

        case Symbol::diodePair:
            // The two branches are part of the symbol: drawn as plain strokes, so
            // that the joints inside it get no junction dots.
            for (const auto v : { -10, 10 })
            {
                strokes.push_back (line (f.map (-14, 0), f.map (-14, v)));
                strokes.push_back (line (f.map (14, 0), f.map (14, v)));
                strokes.push_back (line (f.map (-14, v), f.map (-5, v)));
                strokes.push_back (line (f.map (5, v), f.map (14, v)));
                // The diode on the +v branch conducts from a to b, the other one back.
                const auto forward = v > 0 ? 1 : -1;
                // At v = 10 the base is at u = -5 and the tip at u = 5; at v = -10 both are
                // mirrored. The bar that follows stands at the tip.
                filled.push_back (polygon ({ f.map (-5 * forward, v - 5), f.map (-5 * forward, v + 5), f.map (5 * forward, v) }));
                strokes.push_back (line (f.map (5 * forward, v - 5), f.map (5 * forward, v + 5)));
            }
            break;
    }

    // These are opposite corners, but which one is left or top depends on the part's direction, so
    // the box is sorted with min and max.
    const auto c1 = f.map (-e.halfLength, e.towardsV), c2 = f.map (e.halfLength, -e.awayFromV);
    addBody ({ std::min (c1.x, c2.x), std::min (c1.y, c2.y), std::max (c1.x, c2.x), std::max (c1.y, c2.y) }, "part");
}

void Sheet::part (Symbol symbol, const std::string& label, const std::string& from, const std::string& to, Side side)
{
    const auto a = at (from), b = at (to);
    drawSymbol (symbol, a, b);
    if (label.empty())
        return; // a fixed part that the drawing leaves unnamed

    // Only labelled parts are listed, together with the kind of value they carry; an unnamed part
    // is drawn but leaves no entry here.
    parts.push_back ({ label, quantityOf (symbol) });

    const Frame f (a, b);
    const auto e = extentOf (symbol);
    // Sides that do not suit the direction are accepted too: left and right on a horizontal part
    // put the label above, above and below on a vertical one put it to the right.
    if (side == Side::automatic)
        side = f.horizontal() ? Side::above : Side::right;

    // v points up for horizontal parts and left for vertical ones.
    if (f.horizontal())
    {
        // The 13 allows for the text's height: below a resistor the baseline is at 6 + 13 = 19, so
        // the text box starts at 10, 4 units clear of the body.
        if (side == Side::below)
            addText (f.mid.x, f.mid.y + e.awayFromV + 13, label, "middle");
        else
            addText (f.mid.x, f.mid.y - e.towardsV - 5, label, "middle");
    }
    else
    {
        if (side == Side::left)
            addText (f.mid.x - e.towardsV - 5, f.mid.y + 4, label, "end");
        else
            addText (f.mid.x + e.awayFromV + 5, f.mid.y + 4, label, "start");
    }
}

// Draws a plain resistor with a wiper arrow at its middle. The wiper point may stand on either
// side, and the label goes on the opposite one.
void Sheet::pot (const std::string& label, const std::string& from, const std::string& to, const std::string& wiper)
{
    const auto a = at (from), b = at (to), w = at (wiper);
    drawSymbol (Symbol::resistor, a, b);
    parts.push_back ({ label, Quantity::resistance });

    const Frame f (a, b);
    // Positive when the wiper is above a horizontal resistor or left of a vertical one, matching
    // the direction of v.
    const auto offset = f.horizontal() ? f.mid.y - w.y : f.mid.x - w.x; // along v
    // The wiper has to line up exactly with the middle, or its lead would run diagonally. The
    // distance of 16 leaves room for a lead down to v = 14 and the arrow beyond it.
    if ((f.horizontal() ? w.x != f.mid.x : w.y != f.mid.y) || std::abs (offset) < 16)
        throw std::invalid_argument ("the wiper of " + label + " must stand beside the middle of its resistor");

    const auto side = offset > 0 ? 1 : -1;
    const auto tip = f.map (0, 8 * side);
    // Only the stretch out to 14 is a segment; the rest is a plain stroke, as the arrow touches
    // the resistor without being a junction.
    addSegment (w, f.map (0, 14 * side));
    strokes.push_back (line (f.map (0, 14 * side), tip));
    filled.push_back (polygon (arrowHead (f, 0.0, 20.0 * side, 0.0, 7.0 * side)));

    if (f.horizontal())
        addText (f.mid.x, side > 0 ? f.mid.y + 19 : f.mid.y - 11, label, "middle");
    else
        addText (side > 0 ? f.mid.x + 11 : f.mid.x - 11, f.mid.y + 4, label, side > 0 ? "start" : "end");
}

void Sheet::wire (const std::vector<std::string>& path)
{
    // Neighbouring names must share an x or a y, or addSegment throws. A path of fewer than two
    // names draws nothing. An inner point gets two ends, so a bend alone shows no dot, but a third
    // connection there does.
    for (size_t i = 1; i < path.size(); ++i)
        addSegment (at (path[i - 1]), at (path[i]));
}

void Sheet::ground (const std::string& name)
{
    const auto p = at (name);
    // The 8-unit lead counts as a connection, so a ground placed on a continuous wire gets a dot.
    addSegment (p, { p.x, p.y + 8 });
    strokes.push_back (line ({ p.x - 10, p.y + 8 }, { p.x + 10, p.y + 8 }));
    strokes.push_back (line ({ p.x - 6, p.y + 12 }, { p.x + 6, p.y + 12 }));
    strokes.push_back (line ({ p.x - 2, p.y + 16 }, { p.x + 2, p.y + 16 }));
    addBody ({ p.x - 10, p.y + 7, p.x + 10, p.y + 17 }, "ground");
}

void Sheet::supply (const std::string& name, const std::string& text, Side side)
{
    const auto p = at (name);
    // The bar is a plain stroke and adds no connection at the point. Any side except below puts
    // the text above.
    strokes.push_back (line ({ p.x - 8, p.y }, { p.x + 8, p.y }));
    addBody ({ p.x - 8, p.y - 1, p.x + 8, p.y + 1 }, "supply");
    addText (p.x, side == Side::below ? p.y + 14 : p.y - 5, text, "middle");
}

// Adds no segment, so the flag does not count towards a junction dot at its point.
void Sheet::netLabel (const std::string& name, const std::string& text, Side side)
{
    const auto p = at (name);
    // A small flag pointing into the wire's end, with the net's name beyond it.
    switch (side)
    {
        case Side::left:
            filled.push_back (polygon ({ p, { p.x - 7, p.y - 4 }, { p.x - 7, p.y + 4 } }));
            addBody ({ p.x - 7, p.y - 4, p.x, p.y + 4 }, "net label");
            addText (p.x - 10, p.y + 4, text, "end");
            break;
        case Side::right:
        case Side::automatic:
            filled.push_back (polygon ({ p, { p.x + 7, p.y - 4 }, { p.x + 7, p.y + 4 } }));
            addBody ({ p.x, p.y - 4, p.x + 7, p.y + 4 }, "net label");
            addText (p.x + 10, p.y + 4, text, "start");
            break;
        case Side::above:
            filled.push_back (polygon ({ p, { p.x - 4, p.y - 7 }, { p.x + 4, p.y - 7 } }));
            addBody ({ p.x - 4, p.y - 7, p.x + 4, p.y }, "net label");
            addText (p.x, p.y - 10, text, "middle");
            break;
        case Side::below:
            filled.push_back (polygon ({ p, { p.x - 4, p.y + 7 }, { p.x + 4, p.y + 7 } }));
            addBody ({ p.x - 4, p.y, p.x + 4, p.y + 7 }, "net label");
            addText (p.x, p.y + 18, text, "middle");
            break;
    }
}

void Sheet::terminal (const std::string& name, const std::string& text, Side side)
{
    const auto p = at (name);
    // Goes into the filled list, which is painted after the strokes, so the white disc hides the
    // wire's end beneath it.
    filled.push_back ("<circle cx=\"" + num (p.x) + "\" cy=\"" + num (p.y) + "\" r=\"3\" fill=\"white\" stroke=\"black\" stroke-width=\"1.5\"/>");
    addBody ({ p.x - 3, p.y - 3, p.x + 3, p.y + 3 }, "terminal");
    switch (side)
    {
        case Side::left: addText (p.x - 7, p.y + 4, text, "end"); break;
        case Side::right: addText (p.x + 7, p.y + 4, text, "start"); break;
        case Side::below: addText (p.x, p.y + 16, text, "middle"); break;
        case Side::above:
        case Side::automatic: addText (p.x, p.y - 8, text, "middle"); break;
    }
}

// Defines the points name.-, name.+ and name.out, which wires can use after this call; reusing a
// name throws. At (100,100) with the inverting input on top they are (88,85), (88,115) and
// (164,100).
void Sheet::opAmp (const std::string& name, int x, int y, bool invertingOnTop)
{
    const auto minusY = invertingOnTop ? y - 15 : y + 15;
    const auto plusY = invertingOnTop ? y + 15 : y - 15;
    point (name + ".-", x - 12, minusY);
    point (name + ".+", x - 12, plusY);
    point (name + ".out", x + 64, y);

    // In the stroked group, so that the signs drawn after it stay on top of its white fill.
    strokes.push_back ("<polygon points=\"" + pointList ({ { x, y - 30 }, { x, y + 30 }, { x + 52, y } }) + "\" fill=\"white\"/>");
    addSegment ({ x - 12, minusY }, { x, minusY });
    addSegment ({ x - 12, plusY }, { x, plusY });
    addSegment ({ x + 52, y }, { x + 64, y });
    // The input signs, drawn rather than written so that they need no font.
    strokes.push_back (line ({ x + 4, minusY }, { x + 10, minusY }));
    strokes.push_back (line ({ x + 4, plusY }, { x + 10, plusY }));
    strokes.push_back (line ({ x + 7, plusY - 3 }, { x + 7, plusY + 3 }));
    addBody ({ x, y - 30, x + 52, y + 30 }, "op-amp");
}

// Defines the points name.b, name.c and name.e. Unlike opAmp it also writes the name beside the
// symbol and lists it in parts, with no quantity.
void Sheet::npn (const std::string& name, int x, int y)
{
    point (name + ".b", x - 20, y);
    point (name + ".c", x + 14, y - 30);
    point (name + ".e", x + 14, y + 30);

    addSegment ({ x - 20, y }, { x, y });
    strokes.push_back ("<g stroke-width=\"2.5\">" + line ({ x, y - 12 }, { x, y + 12 }) + "</g>");
    // The slanted strokes cannot be segments, since addSegment refuses diagonals; only the
    // straight leads are.
    strokes.push_back (line ({ x, y - 6 }, { x + 14, y - 16 }));
    addSegment ({ x + 14, y - 16 }, { x + 14, y - 30 });
    strokes.push_back (line ({ x, y + 6 }, { x + 14, y + 16 }));
    addSegment ({ x + 14, y + 16 }, { x + 14, y + 30 });
    // The emitter arrow, pointing out of the transistor.
    filled.push_back (polygon ({ { x + 14, y + 16 }, { x + 6, y + 15 }, { x + 10, y + 9 } }));
    addBody ({ x - 1, y - 16, x + 15, y + 16 }, "transistor");
    addText (x + 18, y + 4, name, "start");
    parts.push_back ({ name, Quantity::none });
}

void Sheet::note (int x, int y, const std::string& text)
{
    addText (x, y, text, "start");
}

std::string Sheet::toSvg() const
{
    // A dot wherever three or more connections meet: ends of wires and leads
    // count once, a wire passing straight through a point counts twice.
    std::map<std::pair<int, int>, int> connections;
    // Only points where a segment ends are candidates, so two wires that cross midway get no dot
    // and read as unconnected.
    for (const auto& s : segments)
    {
        ++connections[{ s.a.x, s.a.y }];
        ++connections[{ s.b.x, s.b.y }];
    }
    std::set<std::pair<int, int>> dots;
    for (const auto& [p, count] : connections)
    {
        auto total = count;
        for (const auto& s : segments)
        {
            // Strictly between the ends, because the ends are already counted above. A wire ending
            // on the middle of another gives 1 + 2 = 3 and a dot; a plain corner gives 2 and none.
            const auto inside = s.a.x == s.b.x ? (p.first == s.a.x && p.second > std::min (s.a.y, s.b.y) && p.second < std::max (s.a.y, s.b.y))
                                               : (p.second == s.a.y && p.first > std::min (s.a.x, s.b.x) && p.first < std::max (s.a.x, s.b.x));
            if (inside)
                total += 2;
        }
        if (total >= 3)
            dots.insert (p);
    }

    // The three leading bytes are the UTF-8 byte order mark.
    std::string svg = "\xef\xbb\xbf<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num (width) + "\" height=\"" + num (height)
                      + "\" viewBox=\"0 0 " + num (width) + " " + num (height) + "\">\n";
    svg += "<rect width=\"" + num (width) + "\" height=\"" + num (height) + "\" fill=\"white\"/>\n";
    svg += "<g fill=\"none\" stroke=\"black\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    // The order of writing is the order of painting: strokes at the bottom, then filled shapes,
    // dots and texts. The strokes rely on this group for their colour and width.
    for (const auto& s : strokes)
        svg += s + "\n";
    svg += "</g>\n";
    for (const auto& s : filled)
        svg += s + "\n";
    for (const auto& [x, y] : dots)
        svg += "<circle cx=\"" + num (x) + "\" cy=\"" + num (y) + "\" r=\"3\" fill=\"black\"/>\n";
    svg += "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"black\">\n";
    for (const auto& t : texts)
    {
        svg += "<text x=\"" + num (t.x) + "\" y=\"" + num (t.y) + "\"";
        // "start" is SVG's default anchor, so it is left out.
        if (t.anchor != std::string ("start"))
            svg += std::string (" text-anchor=\"") + t.anchor + "\"";
        svg += ">" + escape (t.text) + "</text>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

// Returns one message per problem and an empty list when none is found; it does not throw for a
// bad layout. Wires are not tested against bodies, since leads end at or inside them by design.
std::vector<std::string> Sheet::findLayoutProblems() const
{
    std::vector<std::string> problems;
    const Box sheet { 0, 0, width, height };
    const auto inside = [&] (const Box& b) { return b.left >= sheet.left && b.top >= sheet.top && b.right <= sheet.right && b.bottom <= sheet.bottom; };
    const auto describe = [] (const Box& b) { return "(" + num (b.left) + "," + num (b.top) + ")-(" + num (b.right) + "," + num (b.bottom) + ")"; };

    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto& t = texts[i];
        if (! inside (t.box))
            problems.push_back ("text \"" + t.text + "\" leaves the sheet at " + describe (t.box));
        // Starting at i + 1 reports each pair once and never compares a text with itself.
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (t.box.intersects (texts[j].box))
                problems.push_back ("texts \"" + t.text + "\" and \"" + texts[j].text + "\" overlap");
        for (const auto& [body, what] : bodies)
            if (t.box.intersects (body))
                problems.push_back ("text \"" + t.text + "\" covers a " + what + " at " + describe (body));
        for (const auto& s : segments)
        {
            // Widened by one unit on each side to cover the stroke's thickness: a wire at y = 50
            // from x = 10 to 40 blocks (9,49) to (41,51).
            const Box wireBox { std::min (s.a.x, s.b.x) - 1, std::min (s.a.y, s.b.y) - 1, std::max (s.a.x, s.b.x) + 1, std::max (s.a.y, s.b.y) + 1 };
            if (t.box.intersects (wireBox))
                problems.push_back ("text \"" + t.text + "\" crosses a wire at " + describe (wireBox));
        }
    }

    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (! inside (bodies[i].first))
            problems.push_back ("a " + bodies[i].second + " leaves the sheet at " + describe (bodies[i].first));
        for (size_t j = i + 1; j < bodies.size(); ++j)
            if (bodies[i].first.intersects (bodies[j].first))
                problems.push_back ("a " + bodies[i].second + " and a " + bodies[j].second + " overlap at " + describe (bodies[i].first));
    }

    // Coordinates equal to the sheet's width or height still pass, as they do for texts and
    // bodies.
    for (const auto& s : segments)
        if (std::min (s.a.x, s.b.x) < 0 || std::min (s.a.y, s.b.y) < 0 || std::max (s.a.x, s.b.x) > width || std::max (s.a.y, s.b.y) > height)
            problems.push_back ("a wire leaves the sheet");

    return problems;
}
} // namespace schematic
