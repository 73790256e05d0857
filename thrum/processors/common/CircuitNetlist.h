#pragma once

#include <array>

#include <thrum/core/CircuitQuantity.h>

namespace ferrox::processors
{
/** One entry of a circuit's netlist table: its limits and the element it writes, in each channel's circuit. */
template <typename Circuit>
struct NetlistEntry
{
    const char* name;
    float defaultValue;
    float minValue;
    float maxValue;
    netlist::CircuitQuantity::Type type;
    void (*apply) (Circuit&, float);
};

/**
    Builds the netlist of a model that keeps one circuit per channel: every
    setter writes the quantity's value into both circuits. The value is made
    safe first (non-finite gives the default, others are clamped to the
    limits), whichever path stored it, so a damaged saved state cannot give an
    element a zero or negative value.
*/
template <typename Circuit, size_t NumChannels, size_t NumEntries>
netlist::CircuitQuantityList makeCircuitNetlist (std::array<Circuit, NumChannels>& circuits,
                                                 const std::array<NetlistEntry<Circuit>, NumEntries>& entries,
                                                 const char* schematicSVG,
                                                 int schematicSVGSize)
{
    netlist::CircuitQuantityList list;
    list.schematicSVG = schematicSVG;
    list.schematicSVGSize = schematicSVGSize;
    list.quantities.reserve (NumEntries);
    for (const auto& entry : entries)
    {
        list.quantities.emplace_back (entry.defaultValue, entry.minValue, entry.maxValue, entry.type, entry.name,
                                      [&circuits, apply = entry.apply] (const netlist::CircuitQuantity& quantity) {
                                          const auto value = quantity.sanitiseStoredValue (quantity.value.load());
                                          for (auto& circuit : circuits)
                                              apply (circuit, value);
                                      });
    }
    return list;
}

constexpr auto resistance = netlist::CircuitQuantity::Type::Resistance;
constexpr auto capacitance = netlist::CircuitQuantity::Type::Capacitance;
} // namespace ferrox::processors
