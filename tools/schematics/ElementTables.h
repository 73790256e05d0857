#pragma once

#include "PendingNetlists.h"

#include <thrum/core/CircuitQuantity.h>

#include <string>
#include <vector>

namespace schematic
{
/** One component a circuit's netlist names: the label its drawing must carry and what kind of value it is. */
struct Element
{
    std::string name;
    netlist::CircuitQuantity::Type type;
};

/**
    The elements of the netlist that the processor named processorName
    shows with the embedded drawing resourceName, from the one place that
    holds them: the processor's own netlist when the registry has the
    processor (created through its factory), else the generator's table of
    circuits still to be built (getPendingNetlists, or the tables given).
    Empty for a circuit without editable values.

    Throws std::runtime_error when the two sources disagree about who holds
    the table: a built processor that still has a pending table, a built
    processor that shows another drawing, or a circuit with neither.
*/
std::vector<Element> findElementTable (const std::string& processorName, const std::string& resourceName,
                                       const PendingNetlists& pending = getPendingNetlists());
} // namespace schematic
