/*
 * Ties five named component values to the circuit elements they change, giving each a default and
 * a range. The setters write to the circuits passed in, so those must outlive the list.
 */
#include "TubeScreamerWDF.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::drive
{
netlist::CircuitQuantityList TubeScreamerWDF::makeNetlist (std::array<TubeScreamerWDF, 2>& circuits)
{
    // Defaults match the elements' initial values in the class. R4 and C3 set two halves of one
    // element, and C4 shares its element with the gain control's resistance.
    static constexpr std::array<NetlistEntry<TubeScreamerWDF>, 5> entries { {
        { "R4", 4700.0f, 100.0f, 25000.0f, resistance, [] (TubeScreamerWDF& c, float v) { c.RC4.setResistance (v); } },
        { "R5", 10000.0f, 100.0f, 10000000.0f, resistance, [] (TubeScreamerWDF& c, float v) { c.R5.setResistance (v); } },
        { "C2", 1e-6f, 1e-10f, 10.0f, capacitance, [] (TubeScreamerWDF& c, float v) { c.Vin.setCapacitance (v); } },
        { "C3", 4.7e-8f, 1e-9f, 10.0f, capacitance, [] (TubeScreamerWDF& c, float v) { c.RC4.setCapacitance (v); } },
        { "C4", 5.1e-11f, 1e-13f, 10.0f, capacitance, [] (TubeScreamerWDF& c, float v) { c.RCfb.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::tube_screamer_drive_schematic_svg, BinaryData::tube_screamer_drive_schematic_svgSize);
}
} // namespace ferrox::drive
