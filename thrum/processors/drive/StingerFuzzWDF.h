#pragma once

#include <cmath>

#include <thrum/dsp/TriodeStageOperatingPoint.h>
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
    /**
        The rate and the number of samples the stage finds its operating point
        in (it then carries it to the processing rate): 0.1 s, dozens of time
        constants of its slowest networks, the 47 nF cathode bypass and the
        10 nF coupling into the load (a few ms each).
    */
    static constexpr double settlingRate = 48000.0;
    static constexpr int settlingSamples = 4800;

    static constexpr wdft::TriodeStageSettings<double> settings { 125.0, 1.12, 23.2, 0.02, 9.9e-6, 18.3, 101.0, 2.0e-4, 0 };

    static constexpr double maxColorResistance = 250.0e3;

    /** The color control's law: c^2.5 of the 250 k resistor, 0 Ohm at 0. */
    static double colorResistance (float color) noexcept { return std::pow ((double) color, 2.5) * maxColorResistance; }

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, settlingRate, settlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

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

    auto capacitors() noexcept { return std::tie (gridCap, couplingCap, cathodeCap, colorCap, lowerCap, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    /** The tube's own capacitances, then the coupling network's and the grid-plate capacitor's charges at the operating point. */
    void precharge()
    {
        triode.cgk.setCapacitance (7.0e-12);
        triode.cgp.setCapacitance (0.04e-12);
        triode.cpk.setCapacitance (2.4e-12);

        lowerCap.presetState (-3.285);
        couplingCap.presetState (-3.285);
        triode.cgp.presetState (6.570);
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
