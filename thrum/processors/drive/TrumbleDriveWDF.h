#pragma once

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    The rate and the number of samples the drive's stages find their
    operating point in (each then carries it to the processing rate): 0.4 s,
    about seven time constants of the slowest network, stage 1's 47 nF
    coupling capacitor into 1 M behind the 150 k plate resistor (54 ms).
*/
constexpr double trumbleSettlingRate = 48000.0;
constexpr int trumbleSettlingSamples = 19200;

/**
    Stage 1 of the drive: grid 220 k || 390 pF behind a 100 Ohm source, cathode 3.3 k || 5 uF, 47 nF into a 1 M load.

    The stages run in double: their coupling capacitors hold 317 to 360 V,
    and at high rates a sample's change of that charge is below a float's
    resolution there, so in single precision they stop short of their
    operating point (stage 1 by 0.2 V at its output at 768 kHz).
*/
class TrumbleDrive1WDF
{
public:
    static constexpr wdft::TriodeStageSettings<double> settings { 323.0, 1.788, 9.901, 6.177e-4, 8.025e-8, 3.4, 103.2, 2.242e-3, 0 };
    static constexpr double couplingPrecharge = -316.95;
    static constexpr double gridPlatePrecharge = 316.95;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, trumbleSettlingRate, trumbleSettlingSamples); }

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
        gridCap.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (gridCap, cathodeCap, coupling, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        coupling.presetState (couplingPrecharge);
        triode.cgp.presetState (gridPlatePrecharge);
    }

    wdft::ResistorT<double> gridResistor { 220.0e3 };
    wdft::CapacitorT<double> gridCap { 390.0e-12 };
    wdft::WDFParallelT<double, decltype (gridResistor), decltype (gridCap)> gridLoad { gridResistor, gridCap };
    wdft::ResistiveVoltageSourceT<double> input { 100.0 };
    wdft::WDFParallelT<double, decltype (gridLoad), decltype (input)> gridNetwork { gridLoad, input };

    wdft::ResistorT<double> cathodeResistor { 3.3e3 };
    wdft::CapacitorT<double> cathodeCap { 5.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 150.0e3 };
    wdft::CapacitorT<double> coupling { 47.0e-9 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::WDFSeriesT<double, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/**
    Stages 2 and 3: a 68 k source on the grid, cathode 2.7 k || 5 uF, 22 nF into a 350 k load. In double, as stage 1.

    The grid port's resistance is matched to the grid law at the stage's own
    grid bias, where the joint solve of the two tube ports starts closest to
    its answer.
*/
class TrumbleDrive2WDF
{
public:
    /** The grid-to-cathode voltage at the operating point, with no signal. */
    static constexpr double gridBias = -0.2737;

    static constexpr wdft::TriodeStageSettings<double> settings { 361.0, gridBias, 9.901, 6.177e-4, 8.025e-8, 3.4, 103.2, 2.242e-3, 0 };
    static constexpr double couplingPrecharge = -360.4;
    static constexpr double gridPlatePrecharge = 359.4;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, trumbleSettlingRate, trumbleSettlingSamples); }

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
        cathodeCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (cathodeCap, coupling, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        coupling.presetState (couplingPrecharge);
        triode.cgp.presetState (gridPlatePrecharge);
    }

    wdft::ResistiveVoltageSourceT<double> input { 68.0e3 };

    wdft::ResistorT<double> cathodeResistor { 2.7e3 };
    wdft::CapacitorT<double> cathodeCap { 5.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 150.0e3 };
    wdft::CapacitorT<double> coupling { 22.0e-9 };
    wdft::ResistorT<double> load { 350.0e3 };
    wdft::WDFSeriesT<double, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { input, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::drive
