/*
 * Builds the list of editable components, tying each schematic label to a setter on the circuit.
 */
#include "FlapjackWDF.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::drive
{
netlist::CircuitQuantityList FlapjackWDF::makeNetlist (std::array<FlapjackWDF, 2>& circuits)
{
    // The first number in each row repeats that component's initial value in FlapjackWDF, so the
    // two have to change together. R1 and C1 go to Vbias and Vin because those sources include the
    // resistor and the capacitor. The drive, pot and low-cut parts have no row: setParameters
    // overwrites them from the controls.
    static constexpr std::array<NetlistEntry<FlapjackWDF>, 10> entries { {
        { "R1", 1e6f, 1e3f, 2e6f, resistance, [] (FlapjackWDF& c, float v) { c.Vbias.setResistance (v); } },
        { "R2", 1e4f, 100.0f, 1e6f, resistance, [] (FlapjackWDF& c, float v) { c.R2.setResistance (v); } },
        { "R3", 1e5f, 2e3f, 2e6f, resistance, [] (FlapjackWDF& c, float v) { c.R3.setResistance (v); } },
        { "R5", 1e4f, 100.0f, 2e6f, resistance, [] (FlapjackWDF& c, float v) { c.R5.setResistance (v); } },
        { "R6", 1e4f, 100.0f, 2e6f, resistance, [] (FlapjackWDF& c, float v) { c.R6.setResistance (v); } },
        { "R7", 1e3f, 100.0f, 2e6f, resistance, [] (FlapjackWDF& c, float v) { c.R7.setResistance (v); } },
        { "C1", 1e-8f, 1e-10f, 1e-3f, capacitance, [] (FlapjackWDF& c, float v) { c.Vin.setCapacitance (v); } },
        { "C2", 1e-5f, 1e-12f, 1e-3f, capacitance, [] (FlapjackWDF& c, float v) { c.C2.setCapacitance (v); } },
        { "C6", 2.2e-8f, 1e-12f, 1e-3f, capacitance, [] (FlapjackWDF& c, float v) { c.C6.setCapacitance (v); } },
        { "C7", 8.2e-8f, 1e-12f, 1e-3f, capacitance, [] (FlapjackWDF& c, float v) { c.C7.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::hot_cake_schematic_svg, BinaryData::hot_cake_schematic_svgSize);
}
} // namespace ferrox::drive
