#pragma once

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::modulation
{
/**
    The tremolo's triode stage: a 100 k source, 1.5 k cathode resistor
    bypassed by 25 uF, a 430 k plate resistor from the 200 V supply and a
    47 nF coupling capacitor into a 1 M load. The tube keeps the model's own
    laws; the output is the voltage across the 1 M load.

    It runs in double: the coupling capacitor holds the plate voltage, and
    near rest a sample's change of that charge falls below a float's
    resolution at high rates, so in single precision it stops short of it.
*/
class KiwiLeadTremoloStage
{
public:
    static constexpr auto settings = []
    {
        auto laws = wdft::modelTriodeSettings (200.0);
        laws.settlingSamples = 0; // the stage settles at operatingPointRate instead
        return laws;
    }();

    /**
        The rate and the samples the stage finds its operating point in before
        it carries it to the processing rate: 0.8 s, some thirteen time
        constants of its slowest network, the 47 nF coupling capacitor into
        the 1 M load (60 ms with the plate behind it).
    */
    static constexpr double operatingPointRate = 48000.0;
    static constexpr int operatingPointSamples = 38400;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, operatingPointRate, operatingPointSamples); }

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
        coupling.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (coupling, cathodeCap, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept { wdft::setPlateSupply (supply, volts); }

    /**
        The operating point (plate 59.8 V, cathode 0.49 V, 0.33 mA), as a long
        settle finds it: the coupling capacitor holds the plate voltage, the
        bypass capacitor the cathode's, the tube's capacitances their share.
    */
    void precharge() noexcept
    {
        coupling.presetState (59.777975);
        cathodeCap.presetState (0.489818);
        triode.cgk.presetState (-0.534565);
        triode.cgp.presetState (-59.822722);
        triode.cpk.presetState (59.288158);
    }

    wdft::ResistiveVoltageSourceT<double> input { 100.0e3 };
    // The grid network's port runs from ground to the grid: the inverter puts the input on the grid as it is.
    wdft::PolarityInverterT<double, decltype (input)> grid { input };

    wdft::ResistorT<double> cathodeResistor { 1.5e3 };
    wdft::CapacitorT<double> cathodeCap { 25.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 430.0e3 };
    wdft::CapacitorT<double> coupling { 47.0e-9 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::WDFSeriesT<double, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (grid), decltype (cathodeNetwork), decltype (plateNetwork), 12> triode { grid, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::modulation
