#pragma once

#include <map>
#include <string>
#include <vector>

namespace schematic
{
/** A position on the sheet, in whole drawing units (the SVG's user units). */
struct Point
{
    int x = 0;
    int y = 0;
};

/** The two-terminal parts a sheet can draw between two points. */
enum class Symbol
{
    resistor,
    variableResistor, ///< a resistor with an arrow through it: a pot used as a rheostat
    lightDependentResistor, ///< a resistor with two arrows of light falling on it
    capacitor,
    inductor,
    diodePair, ///< two diodes in parallel, one each way
};

/** Where a part's label goes: above or below a horizontal part, left or right of a vertical one. */
enum class Side
{
    automatic, ///< above a horizontal part, right of a vertical one
    above,
    below,
    left,
    right,
};

/** What a drawn part is, as far as a circuit's netlist can name it. */
enum class Quantity
{
    resistance,
    capacitance,
    inductance,
    none, ///< diodes, transistors: parts that no netlist value describes
};

/** One labelled part of a drawing. */
struct DrawnPart
{
    std::string label;
    Quantity quantity;
};

/**
    A schematic drawing, laid out by hand on a grid of named points.

    A circuit is described by placing its nodes as named points and then
    drawing parts, wires and symbols between them. Every part and every wire
    segment runs horizontally or vertically between two points, so the
    drawing stays a plain schematic: straight wires, symbols in the middle of
    their leads, a dot wherever three or more connections meet. The sheet
    writes itself as SVG text and can report where its labels collide with
    each other or with the drawing, so that a layout can be checked without
    looking at it.
*/
class Sheet
{
public:
    Sheet (int width, int height);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** Names a point; a name is defined once. */
    void point (const std::string& name, int x, int y);

    /** The position of a named point; throws std::invalid_argument for a name never defined. */
    Point at (const std::string& name) const;

    /**
        A two-terminal part between two points on one horizontal or vertical
        line, labelled beside its symbol; an empty label draws the part
        unnamed.
    */
    void part (Symbol symbol, const std::string& label, const std::string& from, const std::string& to, Side side = Side::automatic);

    /**
        A potentiometer between two ends, with its wiper arrow coming from a
        point straight beside the middle of the resistor; the label goes on
        the other side.
    */
    void pot (const std::string& label, const std::string& from, const std::string& to, const std::string& wiper);

    /** A wire through the points in order; each step is horizontal or vertical. */
    void wire (const std::vector<std::string>& path);

    /** The ground symbol hanging below a point. */
    void ground (const std::string& at);

    /** A supply rail at a point: a bar with its voltage ("+4.5V") written over it, or under it for a rail below its part. */
    void supply (const std::string& at, const std::string& text, Side side = Side::above);

    /**
        The name of a net at a wire's end, for connections that would cross
        the drawing: every wire ending in the same net label is one node.
    */
    void netLabel (const std::string& at, const std::string& text, Side side);

    /** An input or output terminal: an open circle with its name beside it. */
    void terminal (const std::string& at, const std::string& text, Side side);

    /**
        An op-amp whose triangle has its left edge at x and its tip at x + 52,
        centred on y. It defines the points name + ".-", name + ".+" (input
        pins, 12 units left of the triangle, 15 above and below the centre)
        and name + ".out" (12 units right of the tip). With invertingOnTop the
        inverting input is the upper one.
    */
    void opAmp (const std::string& name, int x, int y, bool invertingOnTop = false);

    /**
        An NPN transistor whose base bar is at x, centred on y. It defines
        name + ".b" (20 units left of the bar), name + ".c" (above) and
        name + ".e" (below), and writes the name as the transistor's label.
    */
    void npn (const std::string& name, int x, int y);

    /** Free text, left-aligned at its baseline; not a part label. */
    void note (int x, int y, const std::string& text);

    /** The labelled parts in drawing order. */
    const std::vector<DrawnPart>& getParts() const noexcept { return parts; }

    /** The drawing as an SVG document: UTF-8 with a byte-order mark, in the embedded schematics' style. */
    std::string toSvg() const;

    /**
        What keeps the drawing from reading cleanly: a text that overlaps
        another text, a symbol or a wire, and anything outside the sheet.
        Empty for a good layout.
    */
    std::vector<std::string> findLayoutProblems() const;

private:
    struct Box
    {
        int left, top, right, bottom;
        bool intersects (const Box& other) const noexcept;
    };

    struct Text
    {
        int x, y;
        std::string text;
        const char* anchor;
        Box box;
    };

    struct Segment
    {
        Point a, b;
    };

    void addSegment (Point a, Point b);
    void addText (int x, int y, const std::string& text, const char* anchor);
    void addBody (Box box, const std::string& what);
    void drawSymbol (Symbol symbol, Point a, Point b);

    int width, height;
    std::map<std::string, Point> points;
    std::vector<DrawnPart> parts;

    std::vector<std::string> strokes; // SVG elements drawn with the common black stroke
    std::vector<std::string> filled; // SVG elements with a fill of their own
    std::vector<Segment> segments; // every straight wire and lead, for the junction dots and the checks
    std::vector<Text> texts;
    std::vector<std::pair<Box, std::string>> bodies; // symbol outlines, for the checks
};
} // namespace schematic
