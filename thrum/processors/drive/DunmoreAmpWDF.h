#pragma once

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/** Both stages of the power amp share one tube law; only the grid's operating voltage differs. */
constexpr wdft::TriodeStageSettings<float> dunmoreTriode (float gridOperatingVoltage) noexcept
{
    return { 365.0f, gridOperatingVoltage, 10.0f, 6.0e-4f, 6.0e-8f, 3.27f, 101.2f, 0.0022f };
}

/**
    Driver stage: a 4.7 k cathode resistor with a switchable presence leg
    (0.1 uF in series with the presence resistor) across it, a 360 k plate
    load and a 47 nF coupling capacitor into 1.5 M biased from the supply
    through 5.6 M. The output is the voltage across the 1.5 M resistor.
*/
class DunmoreAmpAWDF
{
public:
    static constexpr auto settings = dunmoreTriode (1.65f);
    static constexpr float presenceOn = 1.0e3f;
    static constexpr float presenceOff = 1.0e9f;

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    /** Switches the presence leg; the new resistance is propagated up the circuit. */
    void setPresence (bool on)
    {
        const auto r = on ? presenceOn : presenceOff;
        if (r != presenceResistance)
        {
            presenceResistance = r;
            presenceResistor.setResistance (r);
        }
    }

    [[nodiscard]] float getPresenceResistance() const noexcept { return presenceResistance; }

    void prepareCapacitors (float sampleRate)
    {
        presenceCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }

    void setSupplyVoltage (float volts) noexcept
    {
        supply.setVoltage (volts);
        bias.setVoltage (volts);
    }

    void precharge() noexcept
    {
        coupling.presetState (-427.0f);
        triode.cgp.presetState (356.0f);
    }

    wdft::ResistiveVoltageSourceT<float> input { 1.0f };

    wdft::ResistorT<float> cathodeResistor { 4.7e3f };
    wdft::CapacitorT<float> presenceCap { 0.1e-6f };
    wdft::ResistorT<float> presenceResistor { presenceOn };
    wdft::WDFSeriesT<float, decltype (presenceCap), decltype (presenceResistor)> presenceLeg { presenceCap, presenceResistor };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (presenceLeg)> cathodeNetwork { cathodeResistor, presenceLeg };

    wdft::ResistiveVoltageSourceT<float> supply { 360.0e3f };
    wdft::ResistiveVoltageSourceT<float> bias { 5.6e6f };
    wdft::ResistorT<float> load { 1.5e6f };
    wdft::WDFParallelT<float, decltype (bias), decltype (load)> biasNetwork { bias, load };
    wdft::CapacitorT<float> coupling { 47.0e-9f };
    wdft::WDFSeriesT<float, decltype (biasNetwork), decltype (coupling)> output { biasNetwork, coupling };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { input, cathodeNetwork, plateNetwork };

private:
    float presenceResistance = presenceOn;
};

/** Output stage: a 68 k cathode resistor and a 68 M plate source; both its cathode and plate voltages are read. */
class DunmoreAmpBWDF
{
public:
    static constexpr auto settings = dunmoreTriode (3.3f);

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return cathodeVoltage();
    }

    [[nodiscard]] float cathodeVoltage() const noexcept { return wdft::voltage (cathodeResistor); }
    [[nodiscard]] float plateVoltage() const noexcept { return wdft::voltage (supply); }

    void prepareCapacitors (float) noexcept {}
    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }

    void precharge() noexcept
    {
        triode.cgk.presetState (-40.0f);
        triode.cgp.presetState (328.0f);
    }

    wdft::ResistiveVoltageSourceT<float> input { 1.0f };
    wdft::ResistorT<float> cathodeResistor { 68.0e3f };
    wdft::ResistiveVoltageSourceT<float> supply { 68.0e6f };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeResistor), decltype (supply), 18> triode { input, cathodeResistor, supply };
};
} // namespace ferrox::drive
