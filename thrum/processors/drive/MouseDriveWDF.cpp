#include "MouseDriveWDF.h"

#include "CircuitSettling.h"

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

void MouseDriveWDF::presetOperatingPoint (const netlist::CircuitQuantityList& values, float feedbackOhms) noexcept
{
    const auto& opAmpModel = ImpedanceCalc::network.opAmp;
    const auto gain = opAmpModel.openLoopGain;
    const auto inputOhms = opAmpModel.inputResistance;
    const auto biasOhms = (double) quantityValue (values, "R2");
    const auto seriesOhms = (double) quantityValue (values, "R3");

    // The bias current, from 4.5 V through R2, R3, the op-amp's input and the feedback resistor.
    const auto current = biasVoltage / (biasOhms + seriesOhms + (gain + 1.0) * inputOhms + (double) feedbackOhms);
    const auto inputNode = biasVoltage - current * biasOhms;
    const auto nonInverting = inputNode - current * seriesOhms;
    const auto inverting = current * (gain * inputOhms + (double) feedbackOhms);
    const auto output = current * gain * inputOhms;

    // The ports' orientations give these signs; the feedback capacitor holds the bias current's
    // drop across the feedback resistor. The junction sends up the wave of its last scatter: at
    // rest, with no current at its up port, the output's voltage (which the output capacitor
    // holds off the diodes). The diodes rest at 0 V and 0 A, the input at silence (the source
    // takes its next wave against the last voltage it played).
    Vin.setVoltage (0.0f);
    Vin.presetState ((float) inputNode);
    C2.presetState ((float) -nonInverting);
    RC4.setState ((float) inverting);
    RC5.setState ((float) inverting);
    RCfb.setState ((float) (inverting - output));
    RC6.setState ((float) output);
    opAmp.setUpState ((float) output);
    dp.wdf.a = 0.0f;
    dp.wdf.b = 0.0f;
}

double MouseDriveWDF::slowestTimeConstant (const netlist::CircuitQuantityList& values, float feedbackOhms)
{
    const auto driveOhms = (double) feedbackOhms / (ImpedanceCalc::network.opAmp.openLoopGain + 1.0);
    const auto legOhms = std::max (quantityValue (values, "R4"), quantityValue (values, "R5"));
    return (driveOhms + legOhms) * (double) (quantityValue (values, "C5") + quantityValue (values, "C6"));
}
} // namespace ferrox::drive
