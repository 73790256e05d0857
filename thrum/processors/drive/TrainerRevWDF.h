#pragma once

#include <cmath>

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

#include "CircuitSettling.h"

namespace ferrox::drive
{
/** The rate the pre-amp's stages find their operating point at; each then carries it to the processing rate. */
constexpr double trainerSettlingRate = 48000.0;

/**
    First pre-amp stage: a 1 MOhm volume pot with a 1 nF bright capacitor
    across its upper leg, the grid on the wiper; 1.5 k with 25.25 uF in the
    cathode; a 100 k plate resistor from a 230 V supply and a 22 nF coupling
    capacitor into 1 M. The output is the voltage across the 1 M.

    In double: the coupling capacitor holds 228 V, and in single precision a
    sample's change of that charge falls below a float's resolution there, so
    the stage stopped 8 mV off its rest at its output and stepped between two
    values on silence, which the second stage and the make-up gain raised to
    -53 dBFS at 44.1 kHz and more at higher rates.
*/
class TrainerRev1WDF
{
public:
    static constexpr wdft::TriodeStageSettings<double> settings { 230.0, 2.2, 9.72, 5.677e-4, 8.12e-8, 3.4, 102.2, 2.772e-3, 0 };
    static constexpr double potResistance = 1.0e6;

    /** The slowest network: the 25.25 uF across the 1.5 k cathode resistor (38 ms). */
    static constexpr double slowestTimeConstant = 1.5e3 * 25.25e-6;

    /**
        Share of the pot below the wiper for a drive in 0..1: 0.5 + 0.499 d^0.01.
        Nearly all of the knob's travel lands in the last few percent of the
        pot, and the first step above 0 is large; saved sounds rely on it.
    */
    static float wiperPosition (float drive) noexcept { return 0.5f + 0.499f * std::pow (drive, 0.01f); }

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, trainerSettlingRate, settlingSamples (slowestTimeConstant, trainerSettlingRate)); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    /** Moves the wiper; each leg that changes is propagated at once (one junction recomputation per leg). */
    void setDrive (float drive)
    {
        const auto p = (double) wiperPosition (drive);
        lowerLeg.setResistance (p * potResistance);
        upperLeg.setResistance ((1.0 - p) * potResistance);
    }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate)
    {
        for (auto* capacitor : { &bright, &cathodeCap, &coupling })
            capacitor->prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (bright, cathodeCap, coupling, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    void precharge() noexcept
    {
        coupling.presetState (-229.8);
        triode.cgp.presetState (229.4);
        triode.cpk.presetState (-229.8);
    }

    wdft::CapacitorT<double> bright { 1.0e-9 };
    wdft::ResistorT<double> upperLeg { 500.0e3 };
    wdft::WDFParallelT<double, decltype (bright), decltype (upperLeg)> brightUpper { bright, upperLeg };
    wdft::ResistiveVoltageSourceT<double> input { 10.0 };
    wdft::WDFSeriesT<double, decltype (brightUpper), decltype (input)> gridFeed { brightUpper, input };
    wdft::ResistorT<double> lowerLeg { 500.0e3 };
    wdft::WDFParallelT<double, decltype (gridFeed), decltype (lowerLeg)> gridNetwork { gridFeed, lowerLeg };

    wdft::ResistorT<double> cathodeResistor { 1.5e3 };
    wdft::CapacitorT<double> cathodeCap { 25.25e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 100.0e3 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::CapacitorT<double> coupling { 22.0e-9 };
    wdft::WDFSeriesT<double, decltype (load), decltype (coupling)> output { load, coupling };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 6> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/**
    Second pre-amp stage, in double precision: a 22 nF coupling capacitor into
    the grid, 3.3 k with 25.25 uF in the cathode, a 1 M plate resistor from a
    270 V supply and a 100 nF coupling capacitor into 1 M, the output.
*/
class TrainerRev2WDF
{
public:
    static constexpr wdft::TriodeStageSettings<double> settings { 270.0, 1.2, 9.72, 5.677e-4, 8.12e-8, 3.4, 102.2, 2.772e-3, 0 };

    /** The slowest network: the 100 nF output coupling capacitor between the 1 M plate resistor and the 1 M load (0.2 s). */
    static constexpr double slowestTimeConstant = 2.0e6 * 100.0e-9;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, trainerSettlingRate, settlingSamples (slowestTimeConstant, trainerSettlingRate)); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate)
    {
        for (auto* capacitor : { &inputCoupling, &cathodeCap, &coupling })
            capacitor->prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (inputCoupling, cathodeCap, coupling, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    void precharge() noexcept
    {
        inputCoupling.presetState (-31.2);
        coupling.presetState (-270.0);
        triode.cgk.presetState (-71.3);
        triode.cgp.presetState (238.8);
        triode.cpk.presetState (-270.0);
    }

    wdft::ResistiveVoltageSourceT<double> input { 1.0 };
    wdft::CapacitorT<double> inputCoupling { 22.0e-9 };
    wdft::WDFSeriesT<double, decltype (input), decltype (inputCoupling)> gridNetwork { input, inputCoupling };

    wdft::ResistorT<double> cathodeResistor { 3.3e3 };
    wdft::CapacitorT<double> cathodeCap { 25.25e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 1.0e6 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::CapacitorT<double> coupling { 100.0e-9 };
    wdft::WDFSeriesT<double, decltype (load), decltype (coupling)> output { load, coupling };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 9> triode { gridNetwork, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::drive
