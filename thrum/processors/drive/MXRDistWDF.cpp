#include "MXRDistWDF.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::drive
{
netlist::CircuitQuantityList MXRDistWDF::makeNetlist (std::array<MXRDistWDF, 2>& circuits)
{
    static constexpr std::array<NetlistEntry<MXRDistWDF>, 9> entries { {
        { "R1", 10000.0f, 100.0f, 500000.0f, resistance, [] (MXRDistWDF& c, float v) { c.RC1.setResistance (v); } },
        { "R2", 1000000.0f, 10000.0f, 10000000.0f, resistance, [] (MXRDistWDF& c, float v) { c.Vbias.setResistance (v); } },
        { "R4", 1000000.0f, 10000.0f, 10000000.0f, resistance, [] (MXRDistWDF& c, float v) { c.R4.setResistance (v); } },
        { "R5", 10000.0f, 100.0f, 500000.0f, resistance, [] (MXRDistWDF& c, float v) { c.RC5.setResistance (v); } },
        { "C1", 1e-9f, 1e-12f, 0.5f, capacitance, [] (MXRDistWDF& c, float v) { c.C1.setCapacitance (v); } },
        { "C2", 1e-8f, 1e-12f, 0.5f, capacitance, [] (MXRDistWDF& c, float v) { c.RC1.setCapacitance (v); } },
        { "C3", 4.7e-8f, 1e-12f, 0.5f, capacitance, [] (MXRDistWDF& c, float v) { c.RC3.setCapacitance (v); } },
        { "C4", 1e-6f, 1e-12f, 0.5f, capacitance, [] (MXRDistWDF& c, float v) { c.RC5.setCapacitance (v); } },
        { "C5", 1e-9f, 1e-12f, 0.5f, capacitance, [] (MXRDistWDF& c, float v) { c.C5.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::mxr_distortion_schematic_svg, BinaryData::mxr_distortion_schematic_svgSize);
}
} // namespace ferrox::drive
