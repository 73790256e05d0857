#pragma once

#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>

namespace ferrox::drive
{
/**
    The bass drive's tubes keep the triode model's own laws. The stages find
    their operating point by a settle of their own (see kiwiBassSettlingRate);
    the set-up ends with 256 samples at the precharged rest point, a count of
    solves, not a time: a fresh stage's tube solves start from answers of 0,
    far from rest, and those samples bring them to the rest point's answers,
    so a stage started from another's charges (prepareLike) holds its rest
    instead of leaving it with a kick.
*/
constexpr wdft::TriodeStageSettings<double> kiwiBassTriode (double supplyVoltage)
{
    auto settings = wdft::modelTriodeSettings (supplyVoltage);
    settings.settlingSamples = 256;
    return settings;
}

/**
    The rate and the number of samples the bass drive's stages find their
    operating point in (each then carries it to the processing rate): 0.4 s,
    some thirty time constants of the output stages' 100 nF into 100 k and
    the split-load stage's 22 nF couplings into 470 k. The input stage's
    6 uF into 500 k (3 s) starts at its rest charge and has nothing to settle.

    The stages run in double: their coupling capacitors hold 23 to 317 V, and
    near their rest a sample's change of that charge falls below a float's
    resolution there, the sooner the higher the rate, so in single precision
    they stop short of it (the 6 uF one, with its 3 s, by far the most).
*/
constexpr double kiwiBassSettlingRate = 48000.0;
constexpr int kiwiBassSettlingSamples = 19200;

/**
    The bound on the stages' tube solves (kiwiBassSolveSteps + 2 Newton
    steps). A solve that starts far from rest (a stage starting, a hard
    transient) needs many, and one cut short is kept as the next sample's
    start, so a stage given too few can hold a point that is no solution of
    the tube's laws: with 8, the split-load stage held its cathode at 113 V
    with the grid at 0 V, the output stages theirs at 11 V. A solve near its
    last answer stops after a few.
*/
constexpr int kiwiBassSolveSteps = 32;

/** Input stage: 100 Ohm source, 470 Ohm cathode, plate load through 6 uF into 500 k (with the 1 pF / 4.7 k / 1 M bright branch on the 9.5 k supply leg). */
class KiwiBassInputStage
{
public:
    static constexpr auto settings = kiwiBassTriode (278.0);

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, kiwiBassSettlingRate, kiwiBassSettlingSamples); }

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
        brightCap.prepare (sampleRate);
        coupling.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (brightCap, coupling, triode.cgk, triode.cgp, triode.cpk); }
    /**
        +volts on this source is +volts at the plate: the supply sits in the
        series leg, and a series adaptor's children run against its port,
        the plate network's port that runs from ground to the plate.
    */
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    /**
        The stage at rest, as a settle of minutes finds it: the 6 uF coupling
        capacitor, which takes seconds to get there from anywhere else, starts
        where it ends.
    */
    void precharge() noexcept
    {
        coupling.presetState (22.655764);
        brightCap.presetState (252.941294);
        triode.cgk.presetState (-0.144252);
        triode.cgp.presetState (-22.660215);
        triode.cpk.presetState (22.515963);
    }

    wdft::ResistiveVoltageSourceT<double> input { 100.0 };
    // The grid network's port runs from ground to the grid: the inverter puts the input on the grid as it is.
    wdft::PolarityInverterT<double, decltype (input)> grid { input };
    wdft::ResistorT<double> cathodeResistor { 470.0 };

    wdft::CapacitorT<double> brightCap { 1.0e-12 };
    wdft::ResistorT<double> brightResistor { 4.7e3 };
    wdft::WDFSeriesT<double, decltype (brightCap), decltype (brightResistor)> brightBranch { brightCap, brightResistor };
    wdft::ResistorT<double> plateShunt { 1.0e6 };
    wdft::WDFParallelT<double, decltype (brightBranch), decltype (plateShunt)> plateShuntNetwork { brightBranch, plateShunt };
    wdft::ResistiveVoltageSourceT<double> supply { 9.5e3 };
    wdft::WDFSeriesT<double, decltype (plateShuntNetwork), decltype (supply)> supplyLeg { plateShuntNetwork, supply };
    wdft::CapacitorT<double> coupling { 6.0e-6 };
    wdft::ResistorT<double> load { 500.0e3 };
    wdft::WDFSeriesT<double, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::WDFParallelT<double, decltype (supplyLeg), decltype (output)> plateNetwork { supplyLeg, output };

    CommonCathodeTriodeWDF<double, decltype (grid), decltype (cathodeResistor), decltype (plateNetwork), kiwiBassSolveSteps> triode { grid, cathodeResistor, plateNetwork };
};

/** Split-load (phase splitter) stage: equal 22 k loads on plate and cathode, each coupled through 22 nF into 470 k. */
class KiwiBassSplitLoadStage
{
public:
    static constexpr auto settings = kiwiBassTriode (278.0);

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, kiwiBassSettlingRate, kiwiBassSettlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    /** One sample; the two outputs, each its load's voltage to ground, are read afterwards. */
    inline void processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
    }
    [[nodiscard]] double plateOutput() const noexcept { return wdft::voltage (plateLoad); }

    /**
        The cathode load's voltage to ground: the cathode network's port runs
        from the cathode to ground, the plate network's from ground to the
        plate, and the series adaptors' children run against their ports, so
        the cathode load's own port voltage is minus that, where the plate
        load's is the voltage itself. The two outputs are then in opposite
        phase, as a split-load stage gives them.
    */
    [[nodiscard]] double cathodeOutput() const noexcept { return -wdft::voltage (cathodeLoad); }

    void prepareCapacitors (double sampleRate)
    {
        cathodeCoupling.prepare (sampleRate);
        plateCoupling.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (cathodeCoupling, plateCoupling, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { wdft::setPlateSupply (supply, volts); }
    /** The stage at rest (plate 274.8 V, cathode 3.23 V, 0.15 mA), as a long settle finds it. */
    void precharge() noexcept
    {
        cathodeCoupling.presetState (-3.226672);
        plateCoupling.presetState (274.773328);
        triode.cgk.presetState (-3.226672);
        triode.cgp.presetState (-274.773328);
        triode.cpk.presetState (271.546655);
    }

    wdft::ResistiveVoltageSourceT<double> input { 100.0 };
    // The grid network's port runs from ground to the grid: the inverter puts the input on the grid as it is.
    wdft::PolarityInverterT<double, decltype (input)> grid { input };

    wdft::ResistorT<double> cathodeResistor { 22.0e3 };
    wdft::CapacitorT<double> cathodeCoupling { 22.0e-9 };
    wdft::ResistorT<double> cathodeLoad { 470.0e3 };
    wdft::WDFSeriesT<double, decltype (cathodeCoupling), decltype (cathodeLoad)> cathodeOutputNetwork { cathodeCoupling, cathodeLoad };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeOutputNetwork)> cathodeNetwork { cathodeResistor, cathodeOutputNetwork };

    wdft::ResistiveVoltageSourceT<double> supply { 22.0e3 };
    wdft::CapacitorT<double> plateCoupling { 22.0e-9 };
    wdft::ResistorT<double> plateLoad { 470.0e3 };
    wdft::WDFSeriesT<double, decltype (plateCoupling), decltype (plateLoad)> plateOutputNetwork { plateCoupling, plateLoad };
    wdft::WDFParallelT<double, decltype (supply), decltype (plateOutputNetwork)> plateNetwork { supply, plateOutputNetwork };

    CommonCathodeTriodeWDF<double, decltype (grid), decltype (cathodeNetwork), decltype (plateNetwork), kiwiBassSolveSteps> triode { grid, cathodeNetwork, plateNetwork };
};

/** Output stage (one on each side of the splitter): 1 Ohm source, 2.2 k cathode, 47 k plate resistor, 100 nF into 100 k. */
class KiwiBassOutputStage
{
public:
    static constexpr auto settings = kiwiBassTriode (326.0);

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, kiwiBassSettlingRate, kiwiBassSettlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate) { coupling.prepare (sampleRate); }
    auto capacitors() noexcept { return std::tie (coupling, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { wdft::setPlateSupply (supply, volts); }
    /** The stage at rest (plate 275.5 V, cathode 2.36 V, 1.07 mA), as a long settle finds it. */
    void precharge() noexcept
    {
        coupling.presetState (275.475592);
        triode.cgk.presetState (-2.364972);
        triode.cgp.presetState (-275.475592);
        triode.cpk.presetState (273.110620);
    }

    wdft::ResistiveVoltageSourceT<double> input { 1.0 };
    // The grid network's port runs from ground to the grid: the inverter puts the input on the grid as it is.
    wdft::PolarityInverterT<double, decltype (input)> grid { input };
    wdft::ResistorT<double> cathodeResistor { 2.2e3 };

    wdft::CapacitorT<double> coupling { 100.0e-9 };
    wdft::ResistorT<double> load { 100.0e3 };
    wdft::WDFSeriesT<double, decltype (coupling), decltype (load)> output { coupling, load };
    wdft::ResistiveVoltageSourceT<double> supply { 47.0e3 };
    wdft::WDFParallelT<double, decltype (output), decltype (supply)> plateNetwork { output, supply };

    CommonCathodeTriodeWDF<double, decltype (grid), decltype (cathodeResistor), decltype (plateNetwork), kiwiBassSolveSteps> triode { grid, cathodeResistor, plateNetwork };
};
} // namespace ferrox::drive
