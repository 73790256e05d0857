#pragma once

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    One stage of the lead drive: 100 Ohm source, unbypassed 47 k cathode, 39 k plate resistor, 7 nF into a 1 M load.

    It runs in double: its coupling capacitor holds the plate voltage, and
    near rest a sample's change of that charge falls below a float's
    resolution at high rates, so in single precision it stops short of it.

    Its tube solves with up to 34 Newton steps: with the 47 k cathode
    unbypassed and this tube's steep plate law, a solve that starts far from
    rest (the empty stage, a hard transient) needs more than a few, and one
    cut short is kept as the next sample's start, so a stage given too few
    can hold a point that is no solution of the tube's laws (the cathode at
    106 V with the grid at 0 V). A solve near its last answer stops after a
    few.
*/
class KiwiLeadStage
{
public:
    /**
        The tube's laws, and a set-up that ends with 256 samples at the
        precharged rest point: a count of solves, not a time. A fresh stage's
        tube solves start from answers of 0, far from rest for this steep
        plate law; those samples bring them to the rest point's answers, so a
        stage started from another's charges (prepareLike) holds its rest
        instead of leaving it with a kick of some 100 V.
    */
    static constexpr wdft::TriodeStageSettings<double> settings { 225.0, 0.0, 9.9, 0.002, 9.9e-10, 6.3, 96.0, 0.0005, 256 };
    static constexpr double gridCathodeCapacitance = 1.3e-12;
    static constexpr double gridPlateCapacitance = 2.4e-15;
    static constexpr double plateCathodeCapacitance = 9.0e-15;

    /**
        The rate and the samples the stage finds its operating point in before
        it carries it to the processing rate: 0.16 s at 384 kHz, twenty time
        constants of its slowest network, the 7 nF coupling capacitor into the
        1 M load (7.2 ms), from the precharges. At 384 kHz because the tube's
        9 fF plate-cathode capacitance, far faster than a sample, leaves the
        discretised stage a mode of its own that dies away over 0.3 s at
        48 kHz and within the coupling's time at 384 kHz.
    */
    static constexpr double operatingPointRate = 384000.0;
    static constexpr int operatingPointSamples = 61440;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, operatingPointRate, operatingPointSamples); }

    /** The set-up at a rate, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate) { coupling.prepare (sampleRate); }
    auto capacitors() noexcept { return std::tie (coupling, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { wdft::setPlateSupply (supply, volts); }

    /**
        This tube's own capacitances replace the model's once its laws are
        set; then every capacitor starts at the stage's rest (plate 223.1 V,
        cathode 2.32 V, 49 uA), as a long settle finds it.
    */
    void precharge()
    {
        triode.cgk.setCapacitance (gridCathodeCapacitance);
        triode.cgp.setCapacitance (gridPlateCapacitance);
        triode.cpk.setCapacitance (plateCathodeCapacitance);
        coupling.presetState (223.072666);
        triode.cgk.presetState (-2.322685);
        triode.cgp.presetState (-223.072666);
        triode.cpk.presetState (220.749981);
    }

    wdft::ResistiveVoltageSourceT<double> input { 100.0 };
    // The grid network's port runs from ground to the grid: the inverter puts the input on the grid as it is.
    wdft::PolarityInverterT<double, decltype (input)> grid { input };
    wdft::ResistorT<double> cathodeResistor { 47.0e3 };

    wdft::ResistiveVoltageSourceT<double> supply { 39.0e3 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::CapacitorT<double> coupling { 7.0e-9 };
    wdft::WDFSeriesT<double, decltype (load), decltype (coupling)> output { load, coupling };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (grid), decltype (cathodeResistor), decltype (plateNetwork), 32> triode { grid, cathodeResistor, plateNetwork };
};
} // namespace ferrox::drive
