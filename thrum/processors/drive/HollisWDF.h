#pragma once

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    Hollis's first stage: the input through a 68 k grid stopper, with 1 M and
    120 pF from grid to ground; 1.5 k bypassed by 25.25 uF in the cathode; a
    220 k plate resistor and a 22 nF coupling capacitor into 1 M. The output
    is the voltage across that 1 M.
*/
class Hollis1WDF
{
public:
    static constexpr wdft::TriodeStageSettings<float> settings { 295.0f, 1.12f, 10.0f, 6.0e-4f, 6.0e-8f, 3.27f, 101.2f, 0.0022f };

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate)
    {
        inputCap.prepare (sampleRate);
        gridCap.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }

    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }

    /** The coupling and grid-plate capacitors start at their operating charge. */
    void precharge() noexcept
    {
        coupling.presetState (-290.0f);
        triode.cgp.presetState (261.0f);
    }


    wdft::ResistiveVoltageSourceT<float> input { 1.0e-9f }; // a nearly ideal source
    wdft::CapacitorT<float> inputCap { 220.0e-6f };
    wdft::WDFParallelT<float, decltype (input), decltype (inputCap)> drivenInput { input, inputCap };
    wdft::ResistorT<float> gridStopper { 68.0e3f };
    wdft::WDFSeriesT<float, decltype (gridStopper), decltype (drivenInput)> inputLeg { gridStopper, drivenInput };
    wdft::ResistorT<float> gridResistor { 1.0e6f };
    wdft::CapacitorT<float> gridCap { 120.0e-12f };
    wdft::WDFParallelT<float, decltype (gridResistor), decltype (gridCap)> gridLeg { gridResistor, gridCap };
    wdft::WDFParallelT<float, decltype (gridLeg), decltype (inputLeg)> gridNetwork { gridLeg, inputLeg };

    wdft::ResistorT<float> cathodeResistor { 1.5e3f };
    wdft::CapacitorT<float> cathodeCap { 25.25e-6f };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<float> supply { 220.0e3f };
    wdft::CapacitorT<float> coupling { 22.0e-9f };
    wdft::ResistorT<float> load { 1.0e6f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/**
    Hollis's second stage: driven straight at the grid; 1.5 k bypassed by
    25.25 uF in the cathode; a 100 k plate resistor and a 47 nF coupling
    capacitor into 220 k. The output is the voltage across that 220 k. Its
    tube keeps the triode's construction laws.
*/
class Hollis2WDF
{
public:
    static constexpr float supplyVoltage = 295.0f;
    static constexpr float gridOperatingVoltage = 3.03f;
    static constexpr int settlingSamples = 1000;

    /** Prepares the capacitors, sets the supply and the grid port's resistance, precharges and settles on silence. */
    void prepare (float sampleRate)
    {
        prepareCapacitors (sampleRate);
        triode.prepare (sampleRate);
        supply.setVoltage (supplyVoltage);
        triode.gk.operatingVoltage = gridOperatingVoltage;
        triode.gk.propagateImpedanceChange();
        precharge();

        for (int n = 0; n < settlingSamples; ++n)
            processSample (0.0f);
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
