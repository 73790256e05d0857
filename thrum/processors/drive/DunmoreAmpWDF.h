#pragma once

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

#include "CircuitSettling.h"

/**
    The power amp's stages run in double: the driver's coupling capacitor
    holds 285 V and its plate sits at 207 V, where a float resolves 15 to 30 uV,
    so in single precision a quiet signal's plate swing was quantised: at
    drive 0 the small-signal gain came out 7 dB off the gain laws.
*/
namespace ferrox::drive
{
/** Both stages of the power amp share one tube law; only the grid's operating voltage differs. */
constexpr wdft::TriodeStageSettings<double> dunmoreTriode (double gridOperatingVoltage) noexcept
{
    return { 365.0, gridOperatingVoltage, 10.0, 6.0e-4, 6.0e-8, 3.27, 101.2, 0.0022, 0 };
}

/** The rate the driver stage finds its operating point at; it then carries it to the processing rate. */
constexpr double dunmoreSettlingRate = 48000.0;

/**
    Driver stage: a 4.7 k cathode resistor with a switchable presence leg
    (0.1 uF in series with the presence resistor) across it, a 360 k plate
    load and a 47 nF coupling capacitor into 1.5 M biased from the supply
    through 5.6 M. The output is the voltage across the 1.5 M resistor.
*/
class DunmoreAmpAWDF
{
public:
    static constexpr auto settings = dunmoreTriode (1.65);
    static constexpr double presenceOn = 1.0e3;
    static constexpr double presenceOff = 1.0e9;

    /** The slowest network: the 47 nF coupling capacitor behind the 360 k plate resistor into 1.5 M || 5.6 M (72 ms). */
    static constexpr double slowestTimeConstant = 47.0e-9 * (360.0e3 + 1.5e6 * 5.6e6 / (1.5e6 + 5.6e6));

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, dunmoreSettlingRate, settlingSamples (slowestTimeConstant, dunmoreSettlingRate)); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline double processSample (double x) noexcept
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

    [[nodiscard]] double getPresenceResistance() const noexcept { return presenceResistance; }

    void prepareCapacitors (double sampleRate)
    {
        presenceCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (presenceCap, coupling, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept
    {
        wdft::setPlateSupply (supply, volts);
        wdft::setPlateSupply (bias, volts);
    }

    /** Its rest with the tube conducting (plate 207.5 V, cathode 2.06 V, 0.44 mA), from a long settle in double. */
    void precharge() noexcept
    {
        presenceCap.presetState (-2.0566);
        coupling.presetState (284.59);
        triode.cgk.presetState (-2.0566);
        triode.cgp.presetState (-207.48);
        triode.cpk.presetState (205.42);
    }

    wdft::ResistiveVoltageSourceT<double> input { 1.0 };

    wdft::ResistorT<double> cathodeResistor { 4.7e3 };
    wdft::CapacitorT<double> presenceCap { 0.1e-6 };
    wdft::ResistorT<double> presenceResistor { presenceOn };
    wdft::WDFSeriesT<double, decltype (presenceCap), decltype (presenceResistor)> presenceLeg { presenceCap, presenceResistor };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (presenceLeg)> cathodeNetwork { cathodeResistor, presenceLeg };

    wdft::ResistiveVoltageSourceT<double> supply { 360.0e3 };
    wdft::ResistiveVoltageSourceT<double> bias { 5.6e6 };
    wdft::ResistorT<double> load { 1.5e6 };
    wdft::WDFParallelT<double, decltype (bias), decltype (load)> biasNetwork { bias, load };
    wdft::CapacitorT<double> coupling { 47.0e-9 };
    wdft::WDFSeriesT<double, decltype (biasNetwork), decltype (coupling)> output { biasNetwork, coupling };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { input, cathodeNetwork, plateNetwork };

private:
    double presenceResistance = presenceOn;
};

/** Output stage: a 68 k cathode resistor and a 68 M plate source; both its cathode and plate voltages are read. */
class DunmoreAmpBWDF
{
public:
    static constexpr auto settings = dunmoreTriode (3.3);

    /**
        The cathode's and the plate's voltages at rest, with the driver's bias
        divider holding the grid at 77.1 V (from a long settle in double): the
        power amp plays the two electrodes' swings from them.
    */
    static constexpr double restCathodeVoltage = 75.2771;
    static constexpr double restPlateVoltage = -66.1016;

    void prepare (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return cathodeVoltage();
    }

    [[nodiscard]] double cathodeVoltage() const noexcept { return wdft::voltage (cathodeResistor); }
    /** The plate's voltage to ground: the plate network's port runs from ground to the plate. */
    [[nodiscard]] double plateVoltage() const noexcept { return -wdft::voltage (supply); }

    void prepareCapacitors (double) noexcept {}
    void setSupplyVoltage (double volts) noexcept { wdft::setPlateSupply (supply, volts); }

    /**
        Its rest (cathode 75.28 V, plate -66.1 V) from a long settle in double:
        the grid, 1.8 V above the cathode, carries the cathode's 1.1 mA, and
        the 68 M passes only 6.3 uA, which the plate law draws with the plate
        below the cathode.
    */
    void precharge() noexcept
    {
        triode.cgk.presetState (1.8345);
        triode.cgp.presetState (143.2132);
        triode.cpk.presetState (-141.3787);
    }

    wdft::ResistiveVoltageSourceT<double> input { 1.0 };
    wdft::ResistorT<double> cathodeResistor { 68.0e3 };
    wdft::ResistiveVoltageSourceT<double> supply { 68.0e6 };

    CommonCathodeTriodeWDF<double, decltype (input), decltype (cathodeResistor), decltype (supply), 18> triode { input, cathodeResistor, supply };
};
} // namespace ferrox::drive
