#pragma once

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/** The bass drive's tubes keep the triode model's own laws. */
constexpr wdft::TriodeStageSettings<float> kiwiBassTriode (float supplyVoltage)
{
    return wdft::modelTriodeSettings (supplyVoltage);
}

/** Input stage: 100 Ohm source, 470 Ohm cathode, plate load through 6 uF into 500 k (with the 1 pF / 4.7 k / 1 M bright branch on the 9.5 k supply leg). */
class KiwiBassInputStage
{
public:
    static constexpr auto settings = kiwiBassTriode (278.0f);

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate)
    {
        brightCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        coupling.presetState (23.13f);
        brightCap.presetState (252.37f);
        triode.cgp.presetState (-23.23f);
    }

    wdft::ResistiveVoltageSourceT<float> input { 100.0f };
    wdft::ResistorT<float> cathodeResistor { 470.0f };

    wdft::CapacitorT<float> brightCap { 1.0e-12f };
    wdft::ResistorT<float> brightResistor { 4.7e3f };
    wdft::WDFSeriesT<float, decltype (brightCap), decltype (brightResistor)> brightBranch { brightCap, brightResistor };
    wdft::ResistorT<float> plateShunt { 1.0e6f };
    wdft::WDFParallelT<float, decltype (brightBranch), decltype (plateShunt)> plateShuntNetwork { brightBranch, plateShunt };
    wdft::ResistiveVoltageSourceT<float> supply { 9.5e3f };
    wdft::WDFSeriesT<float, decltype (plateShuntNetwork), decltype (supply)> supplyLeg { plateShuntNetwork, supply };
    wdft::CapacitorT<float> coupling { 6.0e-6f };
    wdft::ResistorT<float> load { 500.0e3f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<float, decltype (supplyLeg), decltype (output)> plateNetwork { supplyLeg, output };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeResistor), decltype (plateNetwork), 6> triode { input, cathodeResistor, plateNetwork };
};

/** Split-load (phase splitter) stage: equal 22 k loads on plate and cathode, each coupled through 22 nF into 470 k. */
class KiwiBassSplitLoadStage
{
public:
    static constexpr auto settings = kiwiBassTriode (278.0f);

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    /** One sample; the two outputs are read afterwards. */
    inline void processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
    }
    [[nodiscard]] float plateOutput() const noexcept { return wdft::voltage (plateLoad); }
    [[nodiscard]] float cathodeOutput() const noexcept { return wdft::voltage (cathodeLoad); }

    void prepareCapacitors (float sampleRate)
    {
        cathodeCoupling.prepare (sampleRate);
        plateCoupling.prepare (sampleRate);
    }
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        plateCoupling.presetState (-276.48f);
        triode.cgp.presetState (276.37f);
        triode.cpk.presetState (-276.48f);
    }

    wdft::ResistiveVoltageSourceT<float> input { 100.0f };

    wdft::ResistorT<float> cathodeResistor { 22.0e3f };
    wdft::CapacitorT<float> cathodeCoupling { 22.0e-9f };
    wdft::ResistorT<float> cathodeLoad { 470.0e3f };
    wdft::WDFSeriesT<float, decltype (cathodeCoupling), decltype (cathodeLoad)> cathodeOutputNetwork { cathodeCoupling, cathodeLoad };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeOutputNetwork)> cathodeNetwork { cathodeResistor, cathodeOutputNetwork };

    wdft::ResistiveVoltageSourceT<float> supply { 22.0e3f };
    wdft::CapacitorT<float> plateCoupling { 22.0e-9f };
    wdft::ResistorT<float> plateLoad { 470.0e3f };
    wdft::WDFSeriesT<float, decltype (plateCoupling), decltype (plateLoad)> plateOutputNetwork { plateCoupling, plateLoad };
    wdft::WDFParallelT<float, decltype (supply), decltype (plateOutputNetwork)> plateNetwork { supply, plateOutputNetwork };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 6> triode { input, cathodeNetwork, plateNetwork };
};

/** Output stage (one on each side of the splitter): 1 Ohm source, 2.2 k cathode, 47 k plate resistor, 100 nF into 100 k. */
class KiwiBassOutputStage
{
public:
    static constexpr auto settings = kiwiBassTriode (326.0f);

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate) { coupling.prepare (sampleRate); }
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        coupling.presetState (-317.1f);
        triode.cgp.presetState (317.1f);
        triode.cpk.presetState (-317.1f);
    }

    wdft::ResistiveVoltageSourceT<float> input { 1.0f };
    wdft::ResistorT<float> cathodeResistor { 2.2e3f };

    wdft::CapacitorT<float> coupling { 100.0e-9f };
    wdft::ResistorT<float> load { 100.0e3f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::ResistiveVoltageSourceT<float> supply { 47.0e3f };
    wdft::WDFParallelT<float, decltype (output), decltype (supply)> plateNetwork { output, supply };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeResistor), decltype (plateNetwork), 6> triode { input, cathodeResistor, plateNetwork };
};
} // namespace ferrox::drive
