#pragma once

#include <thrum/dsp/DeferredImpedanceScope.h>
#include <thrum/dsp/TriodeStageOperatingPoint.h>
#include <thrum/dsp/TriodeStageSetUp.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

namespace ferrox::drive
{
/** The tube operating point shared by the three stages of the tweed pre-amp (supply 275 V, grid bias 1.12 V). */
template <typename T>
constexpr wdft::TriodeStageSettings<T> tweedStageSettings { (T) 275, (T) 1.12, (T) 10, (T) 6.0e-4, (T) 6.0e-8, (T) 3.27, (T) 101.2, (T) 0.0022, 0 };

/**
    The rate and the number of samples the pre-amp's stages find their
    operating point in (each then carries it to the processing rate): 0.45 s,
    twelve time constants of the slowest network, the second stage's 25 uF
    cathode bypass behind 1.5 k (37.5 ms: its tube barely conducts at rest, so
    the resistor alone sets it). The third stage's 0.1 uF coupling into 276 k
    takes 28 ms.
*/
constexpr double tweedSettlingRate = 48000.0;
constexpr int tweedSettlingSamples = 21600;

/**
    First stage: 68 k grid source with a 68 k grid leak, cathode 820 Ohm || 25 uF, 100 k plate into a 1 M load.

    In double, as the others: its plate rests near 249 V, which a float
    resolves to 15 uV only, and the chain's gain of some thousands after it
    made that rounding into clicks of up to -55 dBFS on silence after a
    prepare, at some rates and not at others.
*/
class Tweed1WDF
{
public:
    static constexpr double gridPlatePrecharge = 249.0;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, tweedSettlingRate, tweedSettlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, tweedStageSettings<double>); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate) { cathodeCap.prepare (sampleRate); }
    auto capacitors() noexcept { return std::tie (cathodeCap, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept { triode.cgp.presetState (gridPlatePrecharge); }

    wdft::ResistorT<double> gridLeak { 68.0e3 };
    wdft::ResistiveVoltageSourceT<double> input { 68.0e3 };
    wdft::WDFParallelT<double, decltype (gridLeak), decltype (input)> gridNetwork { gridLeak, input };

    wdft::ResistorT<double> cathodeResistor { 820.0 };
    wdft::CapacitorT<double> cathodeCap { 25.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 100.0e3 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::WDFParallelT<double, decltype (supply), decltype (load)> plateNetwork { supply, load };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { gridNetwork, cathodeNetwork, plateNetwork };
};

/** Second stage, in double: 500 k grid source, cathode 1.5 k || 25 uF, 100 k plate into a 1 M load. */
class Tweed2WDF
{
public:
    static constexpr double gridPlatePrecharge = 249.0;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, tweedSettlingRate, tweedSettlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, tweedStageSettings<double>); }

    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate) { cathodeCap.prepare (sampleRate); }
    auto capacitors() noexcept { return std::tie (cathodeCap, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept { triode.cgp.presetState (gridPlatePrecharge); }

    wdft::ResistiveVoltageSourceT<double> input { 500.0e3 };

    wdft::ResistorT<double> cathodeResistor { 1.5e3 };
    wdft::CapacitorT<double> cathodeCap { 25.0e-6 };
    wdft::WDFParallelT<double, decltype (cathodeResistor), decltype (cathodeCap)> cathodeNetwork { cathodeResistor, cathodeCap };

    wdft::ResistiveVoltageSourceT<double> supply { 100.0e3 };
    wdft::ResistorT<double> load { 1.0e6 };
    wdft::WDFParallelT<double, decltype (supply), decltype (load)> plateNetwork { supply, load };

    CommonCathodeTriodeWDF<double, decltype (input), decltype (cathodeNetwork), decltype (plateNetwork), 18> triode { input, cathodeNetwork, plateNetwork };
};

/**
    Third stage, in double: 100 k source through 20 nF, unbypassed 57.5 k cathode, 56 k plate, 0.1 uF into 220 k.

    Its input is the second stage's plate as a swing about that plate's
    resting voltage: the 20 nF blocks the DC, so the circuit is the same, and
    the stage finds its operating point on silence like the others.
*/
class Tweed3WDF
{
public:
    /**
        The grid has no DC return but its own current, which only ever charges
        the 20 nF further negative, ever more slowly: it has no rest, and sits
        lower the longer it has not conducted. It starts where a grid that has
        just conducted sits, at the cathode's 0 V, so the settle leaves it
        where it is half a second after.
    */
    static constexpr double inputCouplingPrecharge = 0.0;
    static constexpr double outputCouplingPrecharge = -275.0;
    static constexpr double gridPlatePrecharge = 273.0;

    /** Sets the stage up and starts it at its operating point at the rate. */
    void prepare (double sampleRate) { wdft::prepareAtOperatingPoint (*this, sampleRate, tweedSettlingRate, tweedSettlingSamples); }

    /** The set-up at a rate, precharges included, without a settle. */
    void setUp (double sampleRate) { wdft::setUpTriodeStage (*this, sampleRate, tweedStageSettings<double>); }

    /** x: the second stage's plate voltage less its resting voltage. */
    inline double processSample (double x) noexcept
    {
        input.setVoltage (x);
        triode.process();
        return wdft::voltage (load);
    }

    void prepareCapacitors (double sampleRate)
    {
        inputCoupling.prepare (sampleRate);
        outputCoupling.prepare (sampleRate);
    }
    auto capacitors() noexcept { return std::tie (inputCoupling, outputCoupling, triode.cgk, triode.cgp, triode.cpk); }
    void setSupplyVoltage (double volts) noexcept { supply.setVoltage (volts); }
    void precharge() noexcept
    {
        inputCoupling.presetState (inputCouplingPrecharge);
        outputCoupling.presetState (outputCouplingPrecharge);
        triode.cgp.presetState (gridPlatePrecharge);
    }

    wdft::ResistiveVoltageSourceT<double> input { 100.0e3 };
    wdft::CapacitorT<double> inputCoupling { 20.0e-9 };
    wdft::WDFSeriesT<double, decltype (input), decltype (inputCoupling)> gridNetwork { input, inputCoupling };

    wdft::ResistorT<double> cathodeResistor { 57.5e3 };

    wdft::ResistiveVoltageSourceT<double> supply { 56.0e3 };
    wdft::CapacitorT<double> outputCoupling { 0.1e-6 };
    wdft::ResistorT<double> load { 220.0e3 };
    wdft::WDFSeriesT<double, decltype (outputCoupling), decltype (load)> output { outputCoupling, load };
    wdft::WDFParallelT<double, decltype (supply), decltype (output)> plateNetwork { supply, output };

    CommonCathodeTriodeWDF<double, decltype (gridNetwork), decltype (cathodeResistor), decltype (plateNetwork), 18> triode { gridNetwork, cathodeResistor, plateNetwork };
};

/**
    The two-channel volume and tone network. The signal enters the bright
    channel while the normal channel's input sits at a constant 250 V; the
    output is the normal volume pot's whole voltage. The three 1 M pots are
    split into sections confined to 0.1 % ... 99.9 % of their travel, so no
    port reaches 0 Ohm.
*/
class TweedToneWDF
{
public:
    static constexpr float potResistance = 1.0e6f;
    static constexpr float idleChannelVoltage = 250.0f;

    /**
        Nodes: A 1 (normal channel), B 2 (bright channel), W 3 (output), ground 0.
        Ports: 0 normal coupling || Rn1 (A, ground), 1 bright coupling || Rb1
        (B, ground), 2 Rb2 bridged by 500 pF + Rt1 (W, B), 3 Rn2 (A, W),
        4 Rt2 + 5 nF (ground, W).
    */
    struct ImpedanceCalc : wdft::DerivedRtypeImpedance<ImpedanceCalc>
    {
        static constexpr wdft::PassiveRtypeNetwork<3, 5> network {
            { { { 1, 0 }, { 2, 0 }, { 3, 2 }, { 1, 3 }, { 0, 3 } } },
        };
    };

    void prepare (float sampleRate)
    {
        for (auto* capacitor : { &normalCoupling, &brightCoupling, &brightCap, &toneCap })
            capacitor->prepare (sampleRate);
    }

    /**
        Charges the two 1 uF coupling capacitors to the voltages they hold at
        rest: each carries its channel's input voltage, so the nodes behind
        them start at 0 V. Their time constants reach half a second or more
        with the pots in the middle, far longer than any warm-up could wait.
    */
    void precharge (float liveInputVoltage) noexcept
    {
        idleSource.setVoltage (idleChannelVoltage);
        liveSource.setVoltage (liveInputVoltage);
        normalCoupling.presetState (-idleChannelVoltage);
        brightCoupling.presetState (-liveInputVoltage);
        rtype.gatherReflectedWaves();
    }

    /** normal, bright and tone in 0..1; the junction is recomputed once per call, changed or not. */
    void setControls (float normal, float bright, float tone)
    {
        const wdft::DeferredImpedanceScope scope { { &normalPort, &brightPort, &bridgePort, &Rn2, &tonePort }, rtype };

        const auto e = 0.998f * tone + 0.001f;
        Rt1.setResistance ((1.0f - e) * potResistance);
        Rt2.setResistance (e * potResistance);

        // Audio taper of the normal channel's volume.
        const auto l = 0.95f * normal * normal + 0.001f;
        Rn2.setResistance (l * potResistance);
        Rn1.setResistance ((1.0f - l) * potResistance);

        const auto u = 0.998f * bright + 0.001f;
        Rb2.setResistance (u * potResistance);
        Rb1.setResistance ((1.0f - u) * potResistance);
    }

    inline float process (float x) noexcept
    {
        idleSource.setVoltage (idleChannelVoltage);
        liveSource.setVoltage (x);
        rtype.compute();
        return wdft::voltage (Rn1) + wdft::voltage (Rn2);
    }

    wdft::ResistiveVoltageSourceT<float> idleSource { 1.0e-9f };
    wdft::CapacitorT<float> normalCoupling { 1.0e-6f };
    wdft::WDFSeriesT<float, decltype (idleSource), decltype (normalCoupling)> normalInput { idleSource, normalCoupling };
    wdft::ResistorT<float> Rn1 { 500.0e3f };
    wdft::WDFParallelT<float, decltype (normalInput), decltype (Rn1)> normalPort { normalInput, Rn1 };

    wdft::ResistiveVoltageSourceT<float> liveSource { 1.0e-9f };
    wdft::CapacitorT<float> brightCoupling { 1.0e-6f };
    wdft::WDFSeriesT<float, decltype (liveSource), decltype (brightCoupling)> brightInput { liveSource, brightCoupling };
    wdft::ResistorT<float> Rb1 { 500.0e3f };
    wdft::WDFParallelT<float, decltype (brightInput), decltype (Rb1)> brightPort { brightInput, Rb1 };

    wdft::CapacitorT<float> brightCap { 500.0e-12f };
    wdft::ResistorT<float> Rt1 { 500.0e3f };
    wdft::WDFSeriesT<float, decltype (brightCap), decltype (Rt1)> brightBranch { brightCap, Rt1 };
    wdft::ResistorT<float> Rb2 { 500.0e3f };
    wdft::WDFParallelT<float, decltype (brightBranch), decltype (Rb2)> bridgePort { brightBranch, Rb2 };

    wdft::ResistorT<float> Rn2 { 500.0e3f };

    wdft::ResistorT<float> Rt2 { 500.0e3f };
    wdft::CapacitorT<float> toneCap { 5.0e-9f };
    wdft::WDFSeriesT<float, decltype (Rt2), decltype (toneCap)> tonePort { Rt2, toneCap };

    wdft::RootRtypeAdaptor<float, ImpedanceCalc, decltype (normalPort), decltype (brightPort), decltype (bridgePort), decltype (Rn2), decltype (tonePort)> rtype {
        normalPort, brightPort, bridgePort, Rn2, tonePort
    };
};
} // namespace ferrox::drive
