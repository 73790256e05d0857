#include "ZenDriveWDF.h"

#include "CircuitSettling.h"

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

void ZenDriveWDF::presetOperatingPoint (const netlist::CircuitQuantityList& values) noexcept
{
    const auto& opAmpModel = TubeScreamerWDF::ImpedanceCalc::network.opAmp;
    const auto gain = opAmpModel.openLoopGain;
    const auto inputOhms = opAmpModel.inputResistance;
    const auto biasOhms = (double) quantityValue (values, "R4");
    const auto gainOhms = (double) gainResistance (gainSmooth.getTargetValue());

    // The bias current, from 4.5 V through R4, the op-amp's input and the gain network.
    const auto current = biasVoltage / (biasOhms + (gain + 1.0) * inputOhms + gainOhms);
    const auto nonInverting = biasVoltage - current * biasOhms;
    const auto inverting = current * (gain * inputOhms + gainOhms);

    // The voice leg's source and capacitor face against its port: its state is -(v + Vs) at rest.
    // The feedback path, from output to inverting input, holds the bias current's drop across the
    // gain network (microvolts); the junction sends up the wave of its last scatter, at rest that
    // same voltage.
    const auto output = current * gain * inputOhms;
    Vin.setVoltage (0.0f); // silence: the source takes its next wave against the last voltage it played
    Vin.presetState ((float) nonInverting);
    Vvoice.setState ((float) -(inverting + biasVoltage));
    RCgain.setState ((float) (output - inverting));
    opAmp.setUpState ((float) (output - inverting));
}

double ZenDriveWDF::slowestTimeConstant (const netlist::CircuitQuantityList& values) const noexcept
{
    const auto driveOhms = (double) gainResistance (gainSmooth.getTargetValue()) / (TubeScreamerWDF::ImpedanceCalc::network.opAmp.openLoopGain + 1.0);
    const auto voiceOhms = (double) std::max (voiceResistance (voiceSmooth.getTargetValue()), voiceResistance (voiceSmooth.getCurrentValue()));
    return (voiceOhms + driveOhms) * (double) quantityValue (values, "C5");
}
} // namespace ferrox::drive
