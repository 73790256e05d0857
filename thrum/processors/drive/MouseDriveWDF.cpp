#include "MouseDriveWDF.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::drive
{
netlist::CircuitQuantityList MouseDriveWDF::makeNetlist (std::array<MouseDriveWDF, 2>& circuits)
{
    static constexpr std::array<NetlistEntry<MouseDriveWDF>, 11> entries { {
        { "R2", 1000000.0f, 10000.0f, 2000000.0f, resistance, [] (MouseDriveWDF& c, float v) { c.Vbias.setResistance (v); } },
        { "R3", 1000.0f, 100.0f, 1000000.0f, resistance, [] (MouseDriveWDF& c, float v) { c.R3.setResistance (v); } },
        { "R4", 47.0f, 10.0f, 10000.0f, resistance, [] (MouseDriveWDF& c, float v) { c.RC4.setResistance (v); } },
        { "R5", 560.0f, 10.0f, 100000.0f, resistance, [] (MouseDriveWDF& c, float v) { c.RC5.setResistance (v); } },
        { "R6", 1000.0f, 100.0f, 1000000.0f, resistance, [] (MouseDriveWDF& c, float v) { c.RC6.setResistance (v); } },
        { "C1", 2.2e-8f, 1e-10f, 1e-3f, capacitance, [] (MouseDriveWDF& c, float v) { c.Vin.setCapacitance (v); } },
        { "C2", 1e-9f, 1e-12f, 1e-6f, capacitance, [] (MouseDriveWDF& c, float v) { c.C2.setCapacitance (v); } },
        { "C4", 1e-10f, 1e-12f, 1e-6f, capacitance, [] (MouseDriveWDF& c, float v) { c.RCfb.setCapacitance (v); } },
        { "C5", 2.2e-6f, 1e-10f, 1e-3f, capacitance, [] (MouseDriveWDF& c, float v) { c.RC4.setCapacitance (v); } },
        { "C6", 4.7e-6f, 1e-10f, 1e-3f, capacitance, [] (MouseDriveWDF& c, float v) { c.RC5.setCapacitance (v); } },
        { "C7", 4.7e-6f, 1e-10f, 1e-3f, capacitance, [] (MouseDriveWDF& c, float v) { c.RC6.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::proco_rat_schematic_svg, BinaryData::proco_rat_schematic_svgSize);
}
} // namespace ferrox::drive
