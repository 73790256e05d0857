#pragma once

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    The rate and the number of samples Hollis's stages find their operating
    point in (the processor then carries it to its own rate): 0.3 s, about
    eight time constants of the slowest network, the first stage's 25.25 uF
    cathode bypass behind 1.5 k (38 ms); its coupling network, 22 nF into
    1.22 M, takes 27 ms.
*/
constexpr double hollisSettlingRate = 48000.0;
constexpr int hollisSettlingSamples = 14400;

/**
    Hollis's first stage: the input through a 68 k grid stopper, with 1 M and
    120 pF from grid to ground; 1.5 k bypassed by 25.25 uF in the cathode; a
    220 k plate resistor and a 22 nF coupling capacitor into 1 M. The output
    is the voltage across that 1 M.

    The grid port's resistance is matched to the grid law at the stage's own
    grid bias, where the joint solve of the two tube ports starts closest to
    its answer.

    In double: the coupling capacitor holds about 294 V, and at high rates a
    sample's change of its charge is below a float's resolution there, so in
    single precision it stops short of its operating point (a quarter of a
    volt at the output at 768 kHz) and the second stage's bias moves with it.
*/
class Hollis1WDF
{
public:
    /** The grid-to-cathode voltage at the operating point, with no signal. */
    static constexpr double gridBias = -0.264;

    static constexpr wdft::TriodeStageSettings<double> settings { 295.0, gridBias, 10.0, 6.0e-4, 6.0e-8, 3.27, 101.2, 0.0022, 0 };

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, hollisSettlingRate, hollisSettlingSamples); }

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
        inputCap.prepare (sampleRate);
        gridCap.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }

    auto capacitors() noexcept { return std::tie (inputCap, gridCap, cathodeCap, coupling, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    /** The coupling and grid-plate capacitors start near their operating charge. */
    void precharge() noexcept
    {
        coupling.presetState (-290.0);
        triode.cgp.presetState (261.0);
    }


    wdft::ResistiveVoltageSourceT<double> input { 1.0e-9 }; // a nearly ideal source
    wdft::CapacitorT<double> inputCap { 220.0e-6 };
    wdft::WDFParallelT<double, decltype (input), decltype (inputCap)> drivenInput { input, inputCap };
    wdft::ResistorT<double> gridStopper { 68.0e3 };
    wdft::WDFSeriesT<double, decltype (gridStopper), decltype (drivenInput)> inputLeg { gridStopper, drivenInput };
    wdft::ResistorT<double> gridResistor { 1.0e6 };
    wdft::CapacitorT<double> gridCap { 120.0e-12 };
    wdft::WDFParallelT<double, decltype (gridResistor), decltype (gridCap)> gridLeg { gridResistor, gridCap };
    wdft::WDFParallelT<double, decltype (gridLeg), decltype (inputLeg)> gridNetwork { gridLeg, inputLeg };

    wdft::ResistorT<double> cathodeResistor { 1.5e3 };
    wdft::CapacitorT<double> cathodeCap { 25.25e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 220.0e3 };
    wdft::CapacitorT<double> coupling { 22.0e-9 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::WDFSeriesT<double, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/**
    Hollis's second stage: driven straight at the grid; 1.5 k bypassed by
    25.25 uF in the cathode; a 100 k plate resistor and a 47 nF coupling
    capacitor into 220 k. The output is the voltage across that 220 k. Its
    tube keeps the triode's construction laws. Single precision is enough
    here: what its coupling capacitor cannot resolve at high rates is a DC
    offset of its output alone, which the output's high-pass takes off.
*/
class Hollis2WDF
{
public:
    static constexpr float supplyVoltage = 295.0f;
    static constexpr float gridOperatingVoltage = 3.03f;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, (float) sampleRate, (float) hollisSettlingRate, hollisSettlingSamples); }

    /** Prepares the capacitors, sets the supply and the grid port's resistance and precharges, without a settle. */
    void setUp (float sampleRate)
    {
        prepareCapacitors (sampleRate);
        triode.prepare (sampleRate);
        supply.setVoltage (supplyVoltage);
        triode.gk.operatingVoltage = gridOperatingVoltage;
        triode.gk.propagateImpedanceChange();
        precharge();
    }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate)
    {
        cathodeCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }

    auto capacitors() noexcept { return std::tie (cathodeCap, coupling, triode.cgk, triode.cgp, triode.cpk); }

    void precharge() noexcept
    {
        coupling.presetState (-290.0f);
        triode.cgp.presetState (261.0f);
    }


    wdft::ResistiveVoltageSourceT<float> input { 1.0e-9f }; // a nearly ideal source

    wdft::ResistorT<float> cathodeResistor { 1.5e3f };
    wdft::CapacitorT<float> cathodeCap { 25.25e-6f };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<float> supply { 100.0e3f };
    wdft::CapacitorT<float> coupling { 47.0e-9f };
    wdft::ResistorT<float> load { 220.0e3f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { input, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::drive
