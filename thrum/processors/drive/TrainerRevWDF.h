#pragma once

#include <cmath>

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    First pre-amp stage, in single precision: a 1 MOhm volume pot with a 1 nF
    bright capacitor across its upper leg, the grid on the wiper; 1.5 k with
    25.25 uF in the cathode; a 100 k plate resistor from a 230 V supply and a
    22 nF coupling capacitor into 1 M. The output is the voltage across the 1 M.
*/
class TrainerRev1WDF
{
public:
    static constexpr wdft::TriodeStageSettings<float> settings { 230.0f, 2.2f, 9.72f, 5.677e-4f, 8.12e-8f, 3.4f, 102.2f, 2.772e-3f };
    static constexpr float potResistance = 1.0e6f;

    /**
        Share of the pot below the wiper for a drive in 0..1: 0.5 + 0.499 d^0.01.
        Nearly all of the knob's travel lands in the last few percent of the
        pot, and the first step above 0 is large; saved sounds rely on it.
    */
    static float wiperPosition (float drive) noexcept { return 0.5f + 0.499f * std::pow (drive, 0.01f); }

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    /** Moves the wiper; each leg that changes is propagated at once (one junction recomputation per leg). */
    void setDrive (float drive)
    {
        const auto p = wiperPosition (drive);
        lowerLeg.setResistance (p * potResistance);
        upperLeg.setResistance ((1.0f - p) * potResistance);
    }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate)
    {
        for (auto* capacitor : { &bright, &cathodeCap, &coupling })
            capacitor->prepare (sampleRate);
    }

    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }

    void precharge() noexcept
    {
        coupling.presetState (-229.8f);
        triode.cgp.presetState (229.4f);
        triode.cpk.presetState (-229.8f);
    }

    wdft::CapacitorT<float> bright { 1.0e-9f };
    wdft::ResistorT<float> upperLeg { 500.0e3f };
    wdft::WDFParallelT<float, decltype (bright), decltype (upperLeg)> brightUpper { bright, upperLeg };
    wdft::ResistiveVoltageSourceT<float> input { 10.0f };
    wdft::WDFSeriesT<float, decltype (brightUpper), decltype (input)> gridFeed { brightUpper, input };
    wdft::ResistorT<float> lowerLeg { 500.0e3f };
    wdft::WDFParallelT<float, decltype (gridFeed), decltype (lowerLeg)> gridNetwork { gridFeed, lowerLeg };

    wdft::ResistorT<float> cathodeResistor { 1.5e3f };
    wdft::CapacitorT<float> cathodeCap { 25.25e-6f };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<float> supply { 100.0e3f };
    wdft::ResistorT<float> load { 1.0e6f };
    wdft::CapacitorT<float> coupling { 22.0e-9f };
    wdft::WDFSeriesT<float, decltype (load), decltype (coupling)> output { load, coupling };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 6> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/**
    Second pre-amp stage, in double precision: a 22 nF coupling capacitor into
    the grid, 3.3 k with 25.25 uF in the cathode, a 1 M plate resistor from a
    270 V supply and a 100 nF coupling capacitor into 1 M, the output.
*/
class TrainerRev2WDF
{
public:
    static constexpr wdft::TriodeStageSettings<double> settings { 270.0, 1.2, 9.72, 5.677e-4, 8.12e-8, 3.4, 102.2, 2.772e-3 };

    void prepare (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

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
