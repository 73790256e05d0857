#pragma once

#include "CommonCathodeTriodeWDF.h"

namespace ferrox::wdft
{
/**
    Sets the supply of a stage's plate network: the plate network's port runs
    from ground to the plate (CommonCathodeTriodeWDF's port 3), so a supply of
    +volts at the plate is a source of -volts on that port. Set as +volts, the
    plate would sit below the cathode and the tube would be cut off.
*/
template <typename Source, typename T>
void setPlateSupply (Source& source, T volts) noexcept
{
    source.setVoltage (-volts);
}

/** The operating values of one common-cathode triode stage: its supply, its grid bias and its tube laws. */
template <typename T>
struct TriodeStageSettings
{
    T supplyVoltage; // V, the supply at the plate network's far end (positive; see setPlateSupply)
    T gridOperatingVoltage; // V, where the grid port's resistance is evaluated
    T gridSlope; // Cg, 1/V
    T gridConductance; // Gg, S
    T gridOffset; // Ig0
    T plateSlope; // Cp, 1/V
    T mu; // amplification factor
    T plateConductance; // Gp, S
    int settlingSamples = 1000;
};

/**
    The triode model's own laws, those it is constructed with (Cg, Gg, Ig0,
    Cp, mu, Gp), with the grid evaluated at 0 V: a stage set up with them
    evaluates its grid port with the same law at every prepare.
*/
template <typename T>
constexpr TriodeStageSettings<T> modelTriodeSettings (T supplyVoltage) noexcept
{
    return { supplyVoltage, (T) 0, (T) 11.99, (T) 0.003263, (T) 3.917e-8, (T) 4.56, (T) 4.56 / ((T) 2 * (T) 0.026237054), (T) 4.56 / (T) 3326.0394 };
}

/**
    Sets up one triode stage in prepare, in this order: every capacitor of the
    circuit and of the tube prepared at the rate (their states cleared); the
    supply voltage; the grid port's resistance; the grid and plate laws; the
    circuit's precharges; then settlingSamples samples of 0 V input.

    The grid port's resistance is evaluated when its operating voltage is
    propagated, with the law the port holds at that moment: its construction
    law at a circuit's first set-up, the law set here at every later one. So
    a second prepare does not reproduce the first one exactly, and the later
    tube stages that speak of their construction constants follow the same
    rule. The law is then set without evaluating the resistance again.

    Stage provides: triode (a CommonCathodeTriodeWDF), prepareCapacitors (T)
    for the capacitors of its own networks, setSupplyVoltage (T), precharge()
    and processSample (T).
*/
template <typename Stage, typename T>
void setUpTriodeStage (Stage& stage, T sampleRate, const TriodeStageSettings<T>& settings)
{
    stage.prepareCapacitors (sampleRate);
    stage.triode.prepare (sampleRate);

    stage.setSupplyVoltage (settings.supplyVoltage);

    auto& grid = stage.triode.gk;
    grid.operatingVoltage = settings.gridOperatingVoltage;
    grid.propagateImpedanceChange();

    grid.gridSlope = settings.gridSlope;
    grid.maxConductance = settings.gridConductance;
    grid.gridOffset = settings.gridOffset;
    grid.halfGridSlope = settings.gridSlope / (T) 2;
    grid.currentScale = settings.gridSlope / ((T) 2 * settings.gridConductance);
    grid.scaledConductance = grid.currentScale / grid.wdf.R;

    auto& plate = stage.triode.pk;
    plate.gridCoefficient = settings.plateSlope;
    plate.plateCoefficient = settings.plateSlope / ((T) 2 * settings.mu);
    plate.cathodeCurrentScale = settings.plateSlope / settings.plateConductance;

    stage.precharge();

    for (int n = 0; n < settings.settlingSamples; ++n)
        stage.processSample ((T) 0);
}
} // namespace ferrox::wdft
