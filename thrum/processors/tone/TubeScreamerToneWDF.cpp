/*
 * Builds the table that links each editable component name to a setter on the circuit, then hands
 * it over with both channels' circuits and the schematic drawing. The pot legs RA and RB and the
 * load RL have no row; setTone alone moves the legs.
 */
#include "TubeScreamerToneWDF.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::tone
{
netlist::CircuitQuantityList TubeScreamerToneWDF::makeNetlist (std::array<TubeScreamerToneWDF, 2>& circuits)
{
    // The first number in a row repeats the member's initial value in the class (2.2e-7 for C5's
    // 0.22e-6), so change both together. R8 and C6 share RC8, as R12 and C7 share RC12.
    static constexpr std::array<NetlistEntry<TubeScreamerToneWDF>, 8> entries { {
        { "R7", 1000.0f, 100.0f, 100000.0f, resistance, [] (TubeScreamerToneWDF& c, float v) { c.Vin.setResistance (v); } },
        { "R8", 220.0f, 25.0f, 10000.0f, resistance, [] (TubeScreamerToneWDF& c, float v) { c.RC8.setResistance (v); } },
        { "R9", 10000.0f, 100.0f, 1000000.0f, resistance, [] (TubeScreamerToneWDF& c, float v) { c.biasSupply.setResistance (v); } },
        { "R11", 1000.0f, 100.0f, 100000.0f, resistance, [] (TubeScreamerToneWDF& c, float v) { c.R11.setResistance (v); } },
        { "R12", 1000.0f, 100.0f, 100000.0f, resistance, [] (TubeScreamerToneWDF& c, float v) { c.RC12.setResistance (v); } },
        { "C5", 2.2e-7f, 1e-12f, 2e-5f, capacitance, [] (TubeScreamerToneWDF& c, float v) { c.C5.setCapacitance (v); } },
        { "C6", 2.2e-7f, 1e-12f, 0.1f, capacitance, [] (TubeScreamerToneWDF& c, float v) { c.RC8.setCapacitance (v); } },
        { "C7", 1e-6f, 1e-12f, 0.1f, capacitance, [] (TubeScreamerToneWDF& c, float v) { c.RC12.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::tube_screamer_tone_schematic_svg, BinaryData::tube_screamer_tone_schematic_svgSize);
}
} // namespace ferrox::tone
