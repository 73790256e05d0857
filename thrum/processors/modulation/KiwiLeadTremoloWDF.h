#pragma once

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::modulation
{
/**
    The tremolo's triode stage: a 100 k source, 1.5 k cathode resistor
    bypassed by 25 uF, a 430 k plate resistor from the 200 V supply and a
    47 nF coupling capacitor into a 1 M load. The tube keeps the model's own
    laws; the output is the voltage across the 1 M load.
*/
class KiwiLeadTremoloStage
{
public:
    static constexpr auto settings = wdft::modelTriodeSettings (200.0f);

    void prepare (float sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (float sampleRate)
    {
        coupling.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
    }

    void setSupplyVoltage (float volts) noexcept { supply.setVoltage (volts); }

    /** The operating point: the coupling capacitor holds the plate voltage, the tube's capacitances their share of it. */
    void precharge() noexcept
    {
        coupling.presetState (-198.45f);
        triode.cgp.presetState (198.0f);
        triode.cpk.presetState (-198.45f);
    }

    wdft::ResistiveVoltageSourceT<float> input { 100.0e3f };

    wdft::ResistorT<float> cathodeResistor { 1.5e3f };
    wdft::CapacitorT<float> cathodeCap { 25.0e-6f };
    wdft::WDFParallelT<float, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<float> supply { 430.0e3f };
    wdft::CapacitorT<float> coupling { 47.0e-9f };
    wdft::ResistorT<float> load { 1.0e6f };
    wdft::WDFSeriesT<float, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<float, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<float, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 12> triode { input, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::modulation
