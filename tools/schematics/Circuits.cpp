/*
 * Turns the hand-made layouts into SVG files, checking each against its circuit's netlist before
 * anything reaches the disk. A layout function builds a sheet, the element table says which labels
 * and kinds of part it must show, and the sheet then reports its own text problems. Writing is a
 * second pass that starts only when all drawings have passed.
 */
#include "Circuits.h"

#include "ElementTables.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace schematic
{
std::string resourceNameOf (const std::string& fileName)
{
    auto name = fileName;
    std::replace (name.begin(), name.end(), '.', '_');
    return name;
}

namespace
{
Quantity quantityOf (netlist::CircuitQuantity::Type type)
{
    switch (type)
    {
        case netlist::CircuitQuantity::Type::Resistance: return Quantity::resistance;
        case netlist::CircuitQuantity::Type::Capacitance: return Quantity::capacitance;
        case netlist::CircuitQuantity::Type::Inductance: return Quantity::inductance;
    }
    return Quantity::none;
}
} // namespace

std::string drawSchematic (const SchematicSource& source)
{
    const std::string where = std::string (source.fileName) + ": ";
    const auto sheet = source.layout();

    // The check runs one way: parts the netlist does not name, such as diodes or a load resistor,
    // may be drawn freely.
    for (const auto& element : findElementTable (source.processorName, resourceNameOf (source.fileName)))
    {
        const auto& parts = sheet.getParts();
        // One label may appear on several parts, as C1 does in each of the four Phaser4 stages, so
        // one match is enough here, but the loop below checks the kind of each.
        const auto count = std::count_if (parts.begin(), parts.end(), [&] (const DrawnPart& p) { return p.label == element.name; });
        if (count == 0)
            throw std::runtime_error (where + "the netlist names " + element.name + ", which the drawing does not show");
        for (const auto& p : parts)
            if (p.label == element.name && p.quantity != quantityOf (element.type))
                throw std::runtime_error (where + element.name + " is drawn as another kind of part than its netlist says");
    }

    const auto problems = sheet.findLayoutProblems();
    if (! problems.empty())
    {
        std::string text = where + "the layout does not read cleanly:";
        for (const auto& p : problems)
            text += "\n  " + p;
        throw std::runtime_error (text);
    }

    return sheet.toSvg();
}

std::vector<std::string> writeSchematics (const std::string& folder)
{
    // Every drawing is made and checked before any file is written, and all
    // the faults are reported together.
    std::vector<std::pair<std::string, std::string>> drawings;
    std::string faults;
    for (const auto& source : getSchematicSources())
    {
        try
        {
            drawings.emplace_back (folder + "/" + source.fileName, drawSchematic (source));
        }
        catch (const std::exception& e)
        {
            // Recording the message and going on lets one run report the faults of later drawings
            // too.
            faults += std::string (faults.empty() ? "" : "\n") + e.what();
        }
    }
    if (! faults.empty())
        throw std::runtime_error (faults);

    std::vector<std::string> written;
    for (const auto& [path, svg] : drawings)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out << svg;
        // Closing flushes the buffer, so the test below also catches a write that fails late.
        // Files written before a failure stay in place.
        out.close();
        if (out.fail())
            throw std::runtime_error ("cannot write " + path);
        written.push_back (path);
    }
    return written;
}
} // namespace schematic
