/*
 * Connects the distortion circuit's component values to its wave digital elements and works out
 * two things from them: the DC state to start from and a time constant. The netlist applies a
 * changed value to the circuit elements, whereas the other two functions read the quantity list
 * they are handed, which must hold the names they look up. The rest point depends on R2 and R4, so
 * charges preset for one pair of values do not fit another.
 */
#include "MXRDistWDF.h"

#include "CircuitSettling.h"

#include <BinaryData.h>

using namespace ferrox::processors;

namespace ferrox::drive
{
netlist::CircuitQuantityList MXRDistWDF::makeNetlist (std::array<MXRDistWDF, 2>& circuits)
{
    // R1 and C2 share the element RC1, and R5 and C4 share RC5, so each setter changes one half of
    // a pair. C3 sets only RC3's capacitance.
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

void MXRDistWDF::presetOperatingPoint (const netlist::CircuitQuantityList& values) noexcept
{
    const auto& opAmpModel = ImpedanceCalc::network.opAmp;
    const auto gain = opAmpModel.openLoopGain;
    const auto inputOhms = opAmpModel.inputResistance;
    const auto biasOhms = (double) quantityValue (values, "R2");
    const auto feedbackOhms = (double) quantityValue (values, "R4");

    // The bias current, from 4.5 V through R2, the op-amp's input and R4.
    const auto current = biasVoltage / (biasOhms + (gain + 1.0) * inputOhms + feedbackOhms);
    // One current flows through the whole loop, so each voltage is a sum of drops along it. The
    // two inputs differ by current * inputOhms, and the output is that difference times the gain.
    const auto nonInverting = biasVoltage - current * biasOhms;
    const auto inverting = current * (gain * inputOhms + feedbackOhms);
    const auto output = current * gain * inputOhms;

    // The ports' orientations give these signs. The junction sends up the wave of its last
    // scatter: at rest, with no current at its output port, that is the output's voltage.
    C1.presetState (0.0f);
    RC1.setState ((float) nonInverting);
    RC3.setState ((float) -inverting);
    RC5.setState ((float) output);
    C5.presetState (0.0f);
    opAmp.setUpState ((float) output);
}

double MXRDistWDF::slowestTimeConstant (const netlist::CircuitQuantityList& values, float dist)
{
    const auto value = [&values] (const char* name) { return (double) quantityValue (values, name); };
    constexpr double loadOhms = 10.0e3;

    // Feedback makes R4 look smaller from the inverting input, by the open-loop gain plus one.
    const auto driveOhms = value ("R4") / (ImpedanceCalc::network.opAmp.openLoopGain + 1.0);
    const auto groundLeg = ((double) distortionToResistance (dist) + driveOhms) * value ("C3");
    const auto clippingNode = loadOhms * value ("C5");
    // Only these two products are compared. With 5 k from the distortion control and C3 at 47 nF
    // the ground leg gives at least 235 us, against 10 us for 10 k and C5 at 1 nF.
    return std::max (groundLeg, clippingNode);
}
} // namespace ferrox::drive
