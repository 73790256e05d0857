#pragma once

#include <thrum/core/CircuitQuantity.h>

#include <map>
#include <string>
#include <vector>

namespace schematic
{
/**
    One row of a circuit's netlist, in the order of the fields of the
    drive processors' NetlistEntry (name, default, minimum, maximum, type):
    the processor that is built from it adds only the setter.
*/
struct PendingQuantity
{
    const char* name;
    float defaultValue;
    float minValue;
    float maxValue;
    netlist::CircuitQuantity::Type type;
};

/**
    The netlists of the circuits whose processors are not built yet, by the
    processor's store name, in display order. This is the one place they are
    kept: the issue that builds a processor moves its table into the
    processor and deletes it here, after which the schematic generator reads
    the names from the processor (and refuses to run while both exist).

    A circuit that is drawn but has no editable values has an empty table.
*/
using PendingNetlists = std::map<std::string, std::vector<PendingQuantity>>;
const PendingNetlists& getPendingNetlists();
} // namespace schematic
