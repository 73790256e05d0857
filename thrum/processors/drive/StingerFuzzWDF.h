#pragma once

#include <cmath>

#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    The fuzz stage of a bass amplifier (double precision): one triode on a
    low 125 V supply through 1.5 M, a 200 k cathode resistor bypassed by
    47 nF, and a tube law and inter-electrode capacitances of its own. The
    plate feeds, through 10 nF, 150 k shunted by the color resistor in series
    with 5 nF, and below that 220 k in series with 10 nF to ground. The
    output is the voltage across the 150 k resistor.
*/
class StingerFuzzWDF
{
public:
    static constexpr wdft::TriodeStageSettings<double> settings { 125.0, 1.12, 23.2, 0.02, 9.9e-6, 18.3, 101.0, 2.0e-4 };

    static constexpr double maxColorResistance = 250.0e3;

    /** The color control's law: c^2.5 of the 250 k resistor, 0 Ohm at 0. */
    static double colorResistance (float color) noexcept { return std::pow ((double) color, 2.5) * maxColorResistance; }

    void prepare (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    /** A changed value recomputes the junction above it at once. */
    void setColor (float color) { colorResistor.setResistance (colorResistance (color)); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (outputResistor);
    }

    void prepareCapacitors (double sampleRate)
    {
        for (auto* capacitor : { &gridCap, &couplingCap, &cathodeCap, &colorCap, &lowerCap })
            capacitor->prepare (sampleRate);
    }

    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    /** The tube's own capacitances, then the bias charges of the coupling network. */
    void precharge()
    {
        triode.cgk.setCapacitance (7.0e-12);
        triode.cgp.setCapacitance (0.04e-12);
        triode.cpk.setCapacitance (2.4e-12);

        lowerCap.presetState (-51.0);
        couplingCap.presetState (-51.0);
        triode.cgp.presetState (160.0);
    }

    wdft::ResistiveVoltageSourceT<double> input { 1.0e-9 };
    wdft::CapacitorT<double> gridCap { 5.0e-9 };
    wdft::WDFParallelT<double, decltype (input), decltype (gridCap)> gridNetwork { input, gridCap };

    wdft::ResistorT<double> cathodeResistor { 200.0e3 };
    wdft::CapacitorT<double> cathodeCap { 47.0e-9 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 1.5e6 };
    wdft::CapacitorT<double> couplingCap { 10.0e-9 };
    wdft::ResistorT<double> colorResistor { maxColorResistance };
    wdft::CapacitorT<double> colorCap { (double) 5.0e-9f };
    wdft::WDFSeriesT<double, decltype (colorResistor), decltype (colorCap)> colorLeg { colorResistor, colorCap };
    wdft::ResistorT<double> outputResistor { 150.0e3 };
    wdft::WDFParallelT<double, decltype (colorLeg), decltype (outputResistor)> colorParallel { colorLeg, outputResistor };
    wdft::ResistorT<double> lowerResistor { 220.0e3 };
    wdft::CapacitorT<double> lowerCap { 10.0e-9 };
    wdft::WDFSeriesT<double, decltype (lowerResistor), decltype (lowerCap)> lowerLeg { lowerResistor, lowerCap };
    wdft::WDFSeriesT<double, decltype (colorParallel), decltype (lowerLeg)> loadNetwork { colorParallel, lowerLeg };
    wdft::WDFSeriesT<double, decltype (couplingCap), decltype (loadNetwork)> outputNetwork { couplingCap, loadNetwork };
    wdft::WDFParallelT<double, decltype (supply), decltype (outputNetwork)> plateNetwork { supply, outputNetwork };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 8> triode { gridNetwork, cathodeNetwork, plateNetwork };
};
} // namespace ferrox::drive
