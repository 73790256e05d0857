#pragma once

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/** One stage of the lead drive: 100 Ohm source, unbypassed 47 k cathode, 39 k plate resistor, 7 nF into a 1 M load. */
class KiwiLeadStage
{
public:
    static constexpr wdft::TriodeStageSettings<float> settings { 225.0f, 0.0f, 9.9f, 0.002f, 9.9e-10f, 6.3f, 96.0f, 0.0005f };
    static constexpr float gridCathodeCapacitance = 1.3e-12f;
    static constexpr float gridPlateCapacitance = 2.4e-15f;
    static constexpr float plateCathodeCapacitance = 9.0e-15f;

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate) { coupling.prepare (sampleRate); }
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }

    /** Nothing is precharged here: this tube's own capacitances replace the model's once its laws are set. */
    void precharge()
    {
        triode.cgk.setCapacitance (gridCathodeCapacitance);
        triode.cgp.setCapacitance (gridPlateCapacitance);
        triode.cpk.setCapacitance (plateCathodeCapacitance);
    }

    wdft::ResistiveVoltageSourceT<float> input { 100.0f };
    wdft::ResistorT<float> cathodeResistor { 47.0e3f };

    wdft::ResistiveVoltageSourceT<float> supply { 39.0e3f };
    wdft::ResistorT<float> load { 1.0e6f };
    wdft::CapacitorT<float> coupling { 7.0e-9f };
    wdft::WDFSeriesT<float, decltype (load), decltype (coupling)> output { load, coupling };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeResistor), decltype (plateNetwork), 8> triode { input, cathodeResistor, plateNetwork };
};
} // namespace ferrox::drive
