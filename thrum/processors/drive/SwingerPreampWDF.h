#pragma once

#include <thrum/dsp/DeferredImpedanceScope.h>
#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::drive
{
/**
    The rate and the number of samples the preamp's stages find their
    operating point in (each then carries it to the processing rate): 0.4 s,
    over five time constants of the slowest network, the 50 uF cathode bypass
    behind 1.5 k (75 ms).
*/
constexpr double swingerSettlingRate = 48000.0;
constexpr int swingerSettlingSamples = 19200;

/**
    The tube law a triode port holds from its construction, written out so
    that the stage set-up leaves it as it is: both preamp stages run on it.
*/
template <typename T>
constexpr wdft::TriodeStageSettings<T> swingerTriode (T gridOperatingVoltage) noexcept
{
    return { (T) 225, gridOperatingVoltage, (T) 11.99, (T) 0.003263, (T) 3.917e-8, (T) 4.56, (T) 86.9, (T) (4.56 / 3326.0393873085336), 0 };
}

/**
    First preamp stage: a 68 k source into the grid, a 1.5 k cathode
    resistor bypassed by 50 uF, and a 100 k plate supply loaded by 10 M. The
    output is the voltage across the 10 M resistor.

    In double: its output is the plate itself, about 222 V, which reaches the
    tone stack with no capacitor in between. In single precision the plate's
    solve wanders by a few tenths of a millivolt from sample to sample at
    rest, and the second stage and the output gains make that about
    -50 dBFS of noise on silence.
*/
class SwingerPreamp1WDF
{
public:
    static constexpr auto settings = swingerTriode (1.05);

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, swingerSettlingRate, swingerSettlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, settings); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate) { cathodeCap.prepare (sampleRate); }
    auto capacitors() noexcept { return std::tie (cathodeCap, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    /** The grid-plate and grid-cathode capacitors start at their operating charge. */
    void precharge() noexcept
    {
        triode.cgp.presetState (221.95);
        triode.cgk.presetState (-0.334);
    }

    /** The output of the last sample: after a prepare, the plate's voltage at the operating point. */
    double restOutput() noexcept { return wdft::voltage (load); }

    wdft::ResistiveVoltageSourceT<double> input { 68.0e3 };

    wdft::ResistorT<double> cathodeResistor { 1.5e3 };
    wdft::CapacitorT<double> cathodeCap { 50.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 100.0e3 };
    wdft::ResistorT<double> load { 10.0e6 };
    wdft::WDFParallelT<double, decltype (supply), decltype (load)> plateNetwork { supply, load };

    CommonCathodeTriodeWDF<double, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 6> triode { input, cathodeNetwork, plateNetwork };
};

/**
    Second preamp stage (double precision): the grid behind 220 k || 680 pF,
    the same cathode network as the first stage, and a 100 k plate supply
    feeding 1 M through 5 nF and 100 k. The output is the voltage across the
    1 M resistor.
*/
class SwingerPreamp2WDF
{
public:
    static constexpr auto settings = swingerTriode (1.15);

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, swingerSettlingRate, swingerSettlingSamples); }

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
        gridCap.prepare (sampleRate);
        cathodeCap.prepare (sampleRate);
        couplingCap.prepare (sampleRate);
    }

    auto capacitors() noexcept { return std::tie (gridCap, cathodeCap, couplingCap, triode.cgk, triode.cgp, triode.cpk); }

    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }

    /** The grid-cathode, coupling and grid-plate capacitors start at their operating charge. */
    void precharge() noexcept
    {
        triode.cgk.presetState (-0.414);
        couplingCap.presetState (224.81);
        triode.cgp.presetState (224.40);
    }

    wdft::ResistorT<double> gridResistor { 220.0e3 };
    wdft::CapacitorT<double> gridCap { 680.0e-12 };
    wdft::WDFParallelT<double, decltype (gridResistor), decltype (gridCap)> gridParallel { gridResistor, gridCap };
    wdft::ResistiveVoltageSourceT<double> input { 1.0e-9 };
    wdft::WDFSeriesT<double, decltype (gridParallel), decltype (input)> gridNetwork { gridParallel, input };

    wdft::ResistorT<double> cathodeResistor { 1.5e3 };
    wdft::CapacitorT<double> cathodeCap { 50.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 100.0e3 };
    wdft::CapacitorT<double> couplingCap { 5.0e-9 };
    wdft::ResistorT<double> seriesResistor { 100.0e3 };
    wdft::WDFSeriesT<double, decltype (couplingCap), decltype (seriesResistor)> couplingLeg { couplingCap, seriesResistor };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::WDFSeriesT<double, decltype (couplingLeg), decltype (load)> outputNetwork { couplingLeg, load };
    wdft::WDFParallelT<double, decltype (supply), decltype (outputNetwork)> plateNetwork { supply, outputNetwork };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/**
    The passive bass and treble stack between the stages: a bridge of five
    branches on one six-port junction, fed from the ideal input source
    through 2 nF. Nodes In 1, X 2, Y 3 (ground 0); port k runs from its
    first node to its second:
        0 up, toward the 2 nF and the source (ground, In)
        1 100 k (In, X)
        2 47 k, then bass-1 || 470 pF, then bass-2 || 5 nF (X, ground)
        3 680 pF, then treble-1 (In, Y)
        4 2 nF, then treble-2 (Y, ground)
        5 100 k (X, Y)
    The series adaptor above the junction hands its children the negated
    source voltage, so the up port is taken from ground to In: In then
    follows the source, and the output, the voltage of Y over ground, keeps
    the signal's polarity.
*/
class SwingerToneWDF
{
public:
    static constexpr float potResistance = 1.0e6f;

    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::PassiveRtypeNetwork<3, 6> network {
            { { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 1, 3 }, { 3, 0 }, { 2, 3 } } },
        };
    };

    /** The pots' audio taper: (0.98 v + 0.01)^3, 1e-6 at 0 and 0.970299 at 1. */
    static constexpr float taper (float value) noexcept
    {
        const auto t = 0.98f * value + 0.01f;
        return t * t * t;
    }

    /** Re-discretises the five capacitors at the rate and clears their states. */
    void prepare (float sampleRate)
    {
        for (auto* capacitor : { &bassCap1, &bassCap2, &trebleCap1, &trebleCap2, &inputCap })
            capacitor->prepare (sampleRate);
    }

    /** bass and treble in 0..1; the junction is recomputed once per call, changed or not. */
    void setControls (float bass, float treble)
    {
        const wdft::DeferredImpedanceScope scope { { &bassLeg, &trebleLeg1, &trebleLeg2 }, rtype };

        const auto tb = taper (bass);
        const auto tt = taper (treble);
        bass1.setResistance (potResistance * tb);
        bass2.setResistance (potResistance * (1.0f - tb));
        treble1.setResistance (potResistance * (1.0f - tt));
        treble2.setResistance (potResistance * tt);
    }

    /**
        Starts the stack at rest under a constant input: no current flows, so
        the input capacitor holds the whole input voltage and every other
        element none. The capacitor is held there for a few samples, so the
        junction's waves sit at that rest too. Call after prepare and
        setControls.
    */
    void startAtRest (float inputVoltage) noexcept
    {
        for (int n = 0; n < wdft::heldStartSamples; ++n)
        {
            inputCap.presetState (restInputCharge (inputVoltage));
            processSample (inputVoltage);
        }
        inputCap.presetState (restInputCharge (inputVoltage));
    }

    inline float processSample (float x) noexcept
    {
        input.setVoltage (x);
        input.incident (inputSeries.reflected());
        inputSeries.incident (input.reflected());
        return wdft::voltage (trebleLeg2);
    }

    wdft::ResistorT<float> R1 { 100.0e3f };

    wdft::ResistorT<float> R47k { 47.0e3f };
    wdft::ResistorT<float> bass1 { 500.0e3f };
    wdft::CapacitorT<float> bassCap1 { 470.0e-12f };
    wdft::WDFParallelT<float, decltype (bass1), decltype (bassCap1)> bassParallel1 { bass1, bassCap1 };
    wdft::ResistorT<float> bass2 { 500.0e3f };
    wdft::CapacitorT<float> bassCap2 { 5.0e-9f };
    wdft::WDFParallelT<float, decltype (bass2), decltype (bassCap2)> bassParallel2 { bass2, bassCap2 };
    wdft::WDFSeriesT<float, decltype (bassParallel1), decltype (bassParallel2)> bassPots { bassParallel1, bassParallel2 };
    wdft::WDFSeriesT<float, decltype (R47k), decltype (bassPots)> bassLeg { R47k, bassPots };

    wdft::CapacitorT<float> trebleCap1 { 680.0e-12f };
    wdft::ResistorT<float> treble1 { 500.0e3f };
    wdft::WDFSeriesT<float, decltype (trebleCap1), decltype (treble1)> trebleLeg1 { trebleCap1, treble1 };

    wdft::CapacitorT<float> trebleCap2 { 2.0e-9f };
    wdft::ResistorT<float> treble2 { 500.0e3f };
    wdft::WDFSeriesT<float, decltype (trebleCap2), decltype (treble2)> trebleLeg2 { trebleCap2, treble2 };

    wdft::ResistorT<float> R5 { 100.0e3f };

    wdft::RtypeAdaptor<float, 0, ImpedanceCalc, decltype (R1), decltype (bassLeg), decltype (trebleLeg1), decltype (trebleLeg2), decltype (R5)> rtype {
        R1, bassLeg, trebleLeg1, trebleLeg2, R5
    };
    /** The input capacitor's wave at rest under a constant input (the series adaptor hands its children the negated source voltage). */
    static constexpr float restInputCharge (float inputVoltage) noexcept { return -inputVoltage; }

    wdft::CapacitorT<float> inputCap { 2.0e-9f };
    wdft::WDFSeriesT<float, decltype (inputCap), decltype (rtype)> inputSeries { inputCap, rtype };
    wdft::IdealVoltageSourceT<float, decltype (inputSeries)> input { inputSeries };
};
} // namespace ferrox::drive
