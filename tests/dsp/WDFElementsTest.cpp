#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thrum/dsp/WDF.h>

#include "WDFTestSupport.h"

using namespace ferrox::wdft;
using wdf_test::runRoot;

namespace
{
using Complex = std::complex<double>;

/** 1 kOhm in series with 1 uF across an ideal voltage source, at 48 kHz. */
template <typename T>
struct SeriesRC
{
    ResistorT<T> resistor { (T) 1000 };
    CapacitorT<T> capacitor { (T) 1.0e-6 };
    WDFSeriesT<T, ResistorT<T>, CapacitorT<T>> series { resistor, capacitor };
    IdealVoltageSourceT<T, decltype (series)> source { series };

    T process (T input)
    {
        source.setVoltage (input);
        runRoot (source, series);
        return voltage (capacitor);
    }
};

/** Bilinear s for the discrete frequency w (radians per sample). */
Complex bilinearS (double w, double fs)
{
    const auto z = std::polar (1.0, w);
    return 2.0 * fs * (z - 1.0) / (z + 1.0);
}

/** s of the alpha transform. */
Complex alphaS (double w, double fs, double alpha)
{
    const auto z = std::polar (1.0, w);
    return (1.0 + alpha) * fs * (z - 1.0) / (z + alpha);
}

constexpr int window = 480;

/**
    Puts the element (prepared at fs) in series with a 1 kOhm resistor under an
    ideal voltage source and returns the steady-state phasor ratio of the
    element's voltage to a unit sine on the ideal source. With a drive function
    the sine goes to the element's own source instead, the ideal source stays
    at 0 V, and the resistor's voltage is measured.
*/
template <typename Element, typename DriveFunction>
Complex measureSeriesResponse (Element& element, double fs, int cycles, DriveFunction&& driveElement, bool elementIsDriven)
{
    ResistorT<double> sourceResistor { 1000.0 };
    WDFSeriesT<double, ResistorT<double>, Element> series { sourceResistor, element };
    IdealVoltageSourceT<double, decltype (series)> root { series };

    if constexpr (! std::is_same_v<Element, ResistorT<double>>)
        element.prepare (fs);

    const auto w = 2.0 * wdf_test::pi * cycles / window;
    std::vector<double> input (window), output (window);
    for (int n = 0; n < 40 * window; ++n)
    {
        const auto x = std::sin (w * n);
        if (elementIsDriven)
            driveElement (x);
        else
            root.setVoltage (x);
        runRoot (root, series);

        if (n >= 39 * window)
        {
            input[(size_t) (n - 39 * window)] = x;
            output[(size_t) (n - 39 * window)] = elementIsDriven ? voltage (sourceResistor) : voltage (element);
        }
    }

    return wdf_test::phasorOf (output, cycles) / wdf_test::phasorOf (input, cycles);
}

template <typename Element>
Complex measureSeriesResponse (Element& element, double fs, int cycles)
{
    return measureSeriesResponse (element, fs, cycles, [] (double) {}, false);
}

/** Counts the impedance changes that reach it from a child. */
struct CountingParent final : public BaseWDF
{
    void calcImpedance() override {}
    void propagateImpedanceChange() override { ++changes; }
    int changes = 0;
};
} // namespace

//==============================================================================
TEST (WDFElements, SeriesRCStepFollowsTheAnalyticCharge)
{
    SeriesRC<float> circuit;
    std::vector<float> v;
    for (int n = 0; n < 2000; ++n)
        v.push_back (circuit.process (1.0f));

    // The series adaptor hands its second port the negated wave: the capacitor charges to -1.
    EXPECT_NEAR (v[0], -0.0103093f, 1.0e-6f);
    EXPECT_NEAR (v[48], -0.636f, 1.0e-3f);
    EXPECT_NEAR (v.back(), -1.0f, 1.0e-5f);

    // The trapezoidal rule sees the step half a sample late; otherwise the charge is analytic.
    SeriesRC<double> precise;
    const auto tau = 1000.0 * 1.0e-6;
    for (int n = 0; n < 480; ++n)
    {
        const auto expected = -(1.0 - std::exp (-((double) n + 0.5) / 48000.0 / tau));
        ASSERT_NEAR (precise.process (1.0), expected, 1.0e-4) << "sample " << n;
    }
}

TEST (WDFElements, SeriesRCSineMatchesTheAnalyticResponse)
{
    const auto fs = 48000.0;
    const auto rc = 1000.0 * 1.0e-6;

    for (const int cycles : { 1, 10, 60 }) // 100 Hz, 1 kHz, 6 kHz
    {
        SeriesRC<double> circuit;
        const auto w = 2.0 * wdf_test::pi * cycles / window;
        std::vector<double> input (window), output (window);
        for (int n = 0; n < 40 * window; ++n)
        {
            const auto x = std::sin (w * n);
            const auto y = circuit.process (x);
            if (n >= 39 * window)
            {
                input[(size_t) (n - 39 * window)] = x;
                output[(size_t) (n - 39 * window)] = y;
            }
        }
        const auto measured = wdf_test::phasorOf (output, cycles) / wdf_test::phasorOf (input, cycles);

        // Exact against the bilinear map of the continuous response...
        const auto warped = -1.0 / (1.0 + bilinearS (w, fs) * rc);
        EXPECT_LT (std::abs (measured - warped), 1.0e-9) << cycles;

        // ...and close to the continuous response itself, closer at low frequencies.
        const auto analytic = -1.0 / (1.0 + Complex (0.0, w * fs) * rc);
        EXPECT_LT (std::abs (measured - analytic), cycles == 1 ? 1.0e-4 : 2.0e-2) << cycles;
    }
}

TEST (WDFElements, OnePortImpedancesMatchTheirDiscretisation)
{
    const auto fs = 44100.0;

    struct Case
    {
        std::string name;
        std::function<Complex (int cycles)> measure;
        std::function<Complex (Complex s, Complex sAlphaHalf, Complex sAlphaZero)> impedance;
    };

    const Case cases[] = {
        { "resistor", [&] (int c) { ResistorT<double> e { 2200.0 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex, Complex, Complex) { return Complex (2200.0); } },
        { "capacitor", [&] (int c) { CapacitorT<double> e { 1.0e-6 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 1.0 / (s * 1.0e-6); } },
        { "inductor", [&] (int c) { InductorT<double> e { 0.1 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return s * 0.1; } },
        { "alpha capacitor, alpha 1", [&] (int c) { CapacitorAlphaT<double> e { 1.0e-6 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 1.0 / (s * 1.0e-6); } },
        { "alpha capacitor, alpha 0.5", [&] (int c) {
             CapacitorAlphaT<double> e { 1.0e-6 };
             e.setAlpha (0.5);
             return measureSeriesResponse (e, fs, c); },
          [] (Complex, Complex s, Complex) { return 1.0 / (s * 1.0e-6); } },
        { "alpha capacitor, alpha 0", [&] (int c) { CapacitorAlphaT<double> e { 1.0e-6, 0.0 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex, Complex, Complex s) { return 1.0 / (s * 1.0e-6); } },
        { "resistor-capacitor series", [&] (int c) { ResistorCapacitorSeriesT<double> e { 470.0, 1.0e-6 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 470.0 + 1.0 / (s * 1.0e-6); } },
        { "resistor-capacitor parallel", [&] (int c) { ResistorCapacitorParallelT<double> e { 4700.0, 1.0e-7 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 4700.0 / (1.0 + s * 4700.0 * 1.0e-7); } },
        { "capacitive voltage source at 0 V", [&] (int c) { CapacitiveVoltageSourceT<double> e { 1.0e-6 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 1.0 / (s * 1.0e-6); } },
        { "RC voltage source at 0 V, 1 kOhm", [&] (int c) { ResistiveCapacitiveVoltageSourceT<double> e { 1000.0, 1.0e-6 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 1000.0 + 1.0 / (s * 1.0e-6); } },
        // A series resistance comparable to the capacitor's port resistance: the charge must
        // still move by T / C times the port current.
        { "RC voltage source at 0 V, 10 Ohm", [&] (int c) { ResistiveCapacitiveVoltageSourceT<double> e { 10.0, 1.0e-6 }; return measureSeriesResponse (e, fs, c); },
          [] (Complex s, Complex, Complex) { return 10.0 + 1.0 / (s * 1.0e-6); } },
    };

    for (const auto& c : cases)
    {
        for (const int cycles : { 10, 60 })
        {
            const auto w = 2.0 * wdf_test::pi * cycles / window;
            const auto z = c.impedance (bilinearS (w, fs), alphaS (w, fs, 0.5), alphaS (w, fs, 0.0));
            const auto expected = -z / (1000.0 + z);
            const auto measured = c.measure (cycles);
            EXPECT_LT (std::abs (measured - expected), 1.0e-9 * std::abs (expected) + 1.0e-12)
                << c.name << " at " << cycles << " cycles: measured " << measured << ", expected " << expected;
        }
    }
}

TEST (WDFElements, SourcesDriveTheirLoad)
{
    const auto fs = 48000.0;
    const int cycles = 10;
    const auto w = 2.0 * wdf_test::pi * cycles / window;
    const auto zc = 1.0 / (bilinearS (w, fs) * 1.0e-6);

    {
        // Ideal source in series with 1 uF: a high-pass onto the 1 kOhm source resistor.
        CapacitiveVoltageSourceT<double> e { 1.0e-6 };
        const auto measured = measureSeriesResponse (e, fs, cycles, [&] (double x) { e.setVoltage (x); }, true);
        const auto expected = -1000.0 / (1000.0 + zc);
        EXPECT_LT (std::abs (measured - expected), 1.0e-9);
    }
    {
        // Source and capacitor are oriented against the port: the load sees +Vs.
        ResistiveCapacitiveVoltageSourceT<double> e { 220.0, 1.0e-6 };
        const auto measured = measureSeriesResponse (e, fs, cycles, [&] (double x) { e.setVoltage (x); }, true);
        const auto expected = 1000.0 / (1000.0 + 220.0 + zc);
        EXPECT_LT (std::abs (measured - expected), 1.0e-9);
    }

    // DC sources in a loop closed by a 0 V ideal source: v + R i = Vs and v = R (i + Is).
    {
        ResistiveVoltageSourceT<double> source { 1000.0 };
        ResistorT<double> load { 3000.0 };
        WDFSeriesT<double, decltype (source), decltype (load)> series { source, load };
        IdealVoltageSourceT<double, decltype (series)> shortCircuit { series };
        source.setVoltage (2.0);
        runRoot (shortCircuit, series);
        EXPECT_NEAR (voltage (load), -2.0 * 3000.0 / 4000.0, 1.0e-12);
        EXPECT_NEAR (current (load), -2.0 / 4000.0, 1.0e-15);
    }
    {
        ResistiveCurrentSourceT<double> source { 1000.0 };
        ResistorT<double> load { 3000.0 };
        WDFSeriesT<double, decltype (source), decltype (load)> series { source, load };
        IdealVoltageSourceT<double, decltype (series)> shortCircuit { series };
        source.setCurrent (1.0e-3);
        runRoot (shortCircuit, series);
        EXPECT_NEAR (voltage (load), -3000.0 * 1000.0 * 1.0e-3 / 4000.0, 1.0e-12);
    }
}

TEST (WDFElements, ParallelAdaptorAndPolarityInverter)
{
    // An RC parallel element has the port resistance of the two elements under a parallel adaptor.
    ResistorCapacitorParallelT<float> rc { 1000.0f, 1.0e-6f };
    EXPECT_NEAR (rc.wdf.R, 10.309278f, 1.0e-5f);

    ResistorT<float> r { 1000.0f };
    CapacitorT<float> c { 1.0e-6f };
    WDFParallelT<float, decltype (r), decltype (c)> parallel { r, c };
    EXPECT_NEAR (parallel.wdf.R, 10.309278f, 1.0e-5f);

    // A divider under a parallel adaptor: every port carries the source voltage.
    ResistorT<double> top { 1000.0 }, bottom { 3000.0 }, side { 50.0 };
    WDFSeriesT<double, decltype (top), decltype (bottom)> divider { top, bottom };
    WDFParallelT<double, decltype (divider), decltype (side)> both { divider, side };
    PolarityInverterT<double, decltype (both)> inverter { both };
    IdealVoltageSourceT<double, decltype (inverter)> source { inverter };
    source.setVoltage (2.0);
    runRoot (source, inverter);

    EXPECT_NEAR (voltage (side), -2.0, 1.0e-12);
    EXPECT_NEAR (voltage (divider), -2.0, 1.0e-12);
    EXPECT_NEAR (voltage (bottom), 2.0 * 3000.0 / 4000.0, 1.0e-12);
    EXPECT_NEAR (current (side), -2.0 / 50.0, 1.0e-12);
}

TEST (WDFElements, ImpedanceChangesPropagateOnlyWhenNeeded)
{
    ResistorT<double> r1 { 1000.0 }, r2 { 2000.0 }, r3 { 4000.0 };
    WDFSeriesT<double, decltype (r1), decltype (r2)> series { r1, r2 };
    WDFParallelT<double, decltype (series), decltype (r3)> parallel { series, r3 };
    CountingParent top;
    parallel.connectToParent (&top);

    // A change climbs to the top of the tree.
    r1.setResistance (2000.0);
    EXPECT_DOUBLE_EQ (series.wdf.R, 4000.0);
    EXPECT_DOUBLE_EQ (parallel.wdf.R, 2000.0);
    EXPECT_EQ (top.changes, 1);

    // The value already stored recomputes nothing.
    r1.setResistance (2000.0);
    EXPECT_EQ (top.changes, 1);

    // Blocked below the parallel adaptor: the series adaptor keeps its old value until released.
    series.dontPropagateImpedance = true;
    r2.setResistance (6000.0);
    EXPECT_DOUBLE_EQ (series.wdf.R, 4000.0);
    EXPECT_EQ (top.changes, 1);

    series.dontPropagateImpedance = false;
    series.propagateImpedanceChange();
    EXPECT_DOUBLE_EQ (series.wdf.R, 8000.0);
    EXPECT_DOUBLE_EQ (parallel.wdf.R, 8000.0 * 4000.0 / 12000.0);
    EXPECT_EQ (top.changes, 2);

    // A new sample rate is an impedance change too.
    CapacitorT<double> c { 1.0e-6 };
    CountingParent capParent;
    c.connectToParent (&capParent);
    c.prepare (96000.0);
    EXPECT_DOUBLE_EQ (c.wdf.R, 1.0 / (2.0 * 1.0e-6 * 96000.0));
    EXPECT_EQ (capParent.changes, 1);
}

TEST (WDFElements, PrepareClearsTheStates)
{
    const auto run = [] (auto& circuit) {
        std::vector<double> out;
        for (int n = 0; n < 100; ++n)
            out.push_back (circuit.process (n < 50 ? 1.0 : -0.5));
        return out;
    };

    SeriesRC<double> circuit;
    const auto first = run (circuit);
    circuit.capacitor.prepare (48000.0);
    EXPECT_EQ (run (circuit), first);

    // The one-port RC elements start again from rest as well.
    ResistorCapacitorSeriesT<double> rcSeries { 1000.0, 1.0e-6 };
    ResistorCapacitorParallelT<double> rcParallel { 1000.0, 1.0e-6 };
    CapacitiveVoltageSourceT<double> cvs { 1.0e-6 };
    ResistiveCapacitiveVoltageSourceT<double> rcvs { 1000.0, 1.0e-6 };
    InductorT<double> inductor { 0.01 };
    CapacitorAlphaT<double> alphaCap { 1.0e-6, 0.5 };

    const auto check = [] (auto& element) {
        ResistorT<double> rs { 1000.0 };
        WDFSeriesT<double, ResistorT<double>, std::remove_reference_t<decltype (element)>> series { rs, element };
        IdealVoltageSourceT<double, decltype (series)> root { series };
        const auto response = [&] {
            std::vector<double> out;
            for (int n = 0; n < 64; ++n)
            {
                root.setVoltage (n < 32 ? 1.0 : 0.0);
                runRoot (root, series);
                out.push_back (voltage (element));
            }
            return out;
        };
        const auto fresh = response();
        element.prepare (48000.0);
        return fresh == response();
    };

    EXPECT_TRUE (check (rcSeries));
    EXPECT_TRUE (check (rcParallel));
    EXPECT_TRUE (check (cvs));
    EXPECT_TRUE (check (rcvs));
    EXPECT_TRUE (check (inductor));
    EXPECT_TRUE (check (alphaCap));
}
