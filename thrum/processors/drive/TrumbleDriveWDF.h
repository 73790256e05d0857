#pragma once

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/** Stage 1 of the drive: grid 220 k || 390 pF behind a 100 Ohm source, cathode 3.3 k || 5 uF, 47 nF into a 1 M load. */
class TrumbleDrive1WDF
{
public:
    static constexpr wdft::TriodeStageSettings<float> settings { 323.0f, 1.788f, 9.901f, 6.177e-4f, 8.025e-8f, 3.4f, 103.2f, 2.242e-3f };
    static constexpr float couplingPrecharge = -316.95f;
    static constexpr float gridPlatePrecharge = 316.95f;

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate)
    {
        gridCap.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        coupling.presetState (couplingPrecharge);
        triode.cgp.presetState (gridPlatePrecharge);
    }

    wdft::ResistorT<float> gridResistor { 220.0e3f };
    wdft::CapacitorT<float> gridCap { 390.0e-12f };
    wdft::WDFParallelT<float, decltype (gridResistor), decltype (gridCap)> gridLoad { gridResistor, gridCap };
    wdft::ResistiveVoltageSourceT<float> input { 100.0f };
    wdft::WDFParallelT<float, decltype (gridLoad), decltype (input)> gridNetwork { gridLoad, input };

    wdft::ResistorT<float> cathodeResistor { 3.3e3f };
    wdft::CapacitorT<float> cathodeCap { 5.0e-6f };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<float> supply { 150.0e3f };
    wdft::CapacitorT<float> coupling { 47.0e-9f };
    wdft::ResistorT<float> load { 1.0e6f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/** Stages 2 and 3: a 68 k source on the grid, cathode 2.7 k || 5 uF, 22 nF into a 350 k load. */
class TrumbleDrive2WDF
{
public:
    static constexpr wdft::TriodeStageSettings<float> settings { 361.0f, 2.03f, 9.901f, 6.177e-4f, 8.025e-8f, 3.4f, 103.2f, 2.242e-3f };
    static constexpr float couplingPrecharge = -360.4f;
    static constexpr float gridPlatePrecharge = 359.4f;

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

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
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        coupling.presetState (couplingPrecharge);
        triode.cgp.presetState (gridPlatePrecharge);
    }

    wdft::ResistiveVoltageSourceT<float> input { 68.0e3f };

    wdft::ResistorT<float> cathodeResistor { 2.7e3f };
    wdft::CapacitorT<float> cathodeCap { 5.0e-6f };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<float> supply { 150.0e3f };
    wdft::CapacitorT<float> coupling { 22.0e-9f };
    wdft::ResistorT<float> load { 350.0e3f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { input, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::drive
