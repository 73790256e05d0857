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

namespace detail
{
    /** One record per entry; its setter makes the value safe and hands it to applyEverywhere (apply, value). */
    template <typename Circuit, size_t NumEntries, typename ApplyEverywhere>
    netlist::CircuitQuantityList makeNetlist (const std::array<NetlistEntry<Circuit>, NumEntries>& entries,
                                              const char* schematicSVG,
                                              int schematicSVGSize,
                                              ApplyEverywhere applyEverywhere)
    {
        netlist::CircuitQuantityList list;
        list.schematicSVG = schematicSVG;
        list.schematicSVGSize = schematicSVGSize;
        list.quantities.reserve (NumEntries);
        for (const auto& entry : entries)
        {
            list.quantities.emplace_back (entry.defaultValue, entry.minValue, entry.maxValue, entry.type, entry.name,
                                          [applyEverywhere, apply = entry.apply] (const netlist::CircuitQuantity& quantity) {
                                              applyEverywhere (apply, quantity.sanitiseStoredValue (quantity.value.load()));
                                          });
        }
        return list;
    }
} // namespace detail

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
    return detail::makeNetlist (entries, schematicSVG, schematicSVGSize, [&circuits] (auto apply, float value) {
        for (auto& circuit : circuits)
            apply (circuit, value);
    });
}

/**
    The same for a model whose entries reach its channels themselves (one
    quantity may set elements of several sub-circuits): each setter calls its
    entry once, on the whole model, with the safe value.
*/
template <typename Circuit, size_t NumEntries>
netlist::CircuitQuantityList makeCircuitNetlist (Circuit& circuit,
                                                 const std::array<NetlistEntry<Circuit>, NumEntries>& entries,
                                                 const char* schematicSVG,
                                                 int schematicSVGSize)
{
    return detail::makeNetlist (entries, schematicSVG, schematicSVGSize, [&circuit] (auto apply, float value) { apply (circuit, value); });
}

constexpr auto resistance = netlist::CircuitQuantity::Type::Resistance;
constexpr auto capacitance = netlist::CircuitQuantity::Type::Capacitance;
} // namespace ferrox::processors
