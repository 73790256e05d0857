#include "ZenDriveWDF.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::drive
{
netlist::CircuitQuantityList ZenDriveWDF::makeNetlist (std::array<ZenDriveWDF, 2>& circuits)
{
    static constexpr std::array<NetlistEntry<ZenDriveWDF>, 4> entries { {
        { "R4", 470000.0f, 10000.0f, 2000000.0f, resistance, [] (ZenDriveWDF& c, float v) { c.Vbias.setResistance (v); } },
        { "C3", 4.7e-7f, 1e-12f, 0.001f, capacitance, [] (ZenDriveWDF& c, float v) { c.Vin.setCapacitance (v); } },
        { "C4", 1e-10f, 1e-15f, 0.001f, capacitance, [] (ZenDriveWDF& c, float v) { c.RCgain.setCapacitance (v); } },
        { "C5", 1e-7f, 1e-9f, 0.001f, capacitance, [] (ZenDriveWDF& c, float v) { c.Vvoice.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::zen_drive_schematic_svg, BinaryData::zen_drive_schematic_svgSize);
}
} // namespace ferrox::drive
