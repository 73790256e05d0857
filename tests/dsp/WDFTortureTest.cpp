/*
 * Drives wave-digital circuits with very large, tiny and abruptly changing inputs and requires
 * every probed voltage and wave to stay finite; accuracy is not checked. Each circuit struct
 * offers process (x), which sets its sources, runs one sample and returns the probed values, and a
 * shared template feeds it all the patterns. The linear, diode and R-type circuits go through
 * runRoot, while the triode stage runs its own sample. The last test bypasses the circuits and
 * hands waves directly to the nonlinear ports.
 */
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thrum/dsp/CommonCathodeTriodeWDF.h>
#include <thrum/dsp/WDF.h>

#include "WDFTestSupport.h"

using namespace ferrox::wdft;
using wdf_test::runRoot;

namespace
{
/** Extreme input sequences: the circuits must keep every output finite for all of them. */
struct Pattern
{
    std::string name;
    // Called once per sample with n rising from 0. The random pattern ignores n and advances its
    // generator, so its values depend on the order of calls.
    std::function<double (int n)> sample;
};

std::vector<Pattern> extremePatterns()
{
    // The lambda holds a share of the generator, which keeps it alive after this function returns.
    // Each call seeds a new one with 99, so every circuit gets the same random sequence.
    auto random = std::make_shared<std::mt19937> (99);
    // The steps change every 37 samples: n = 0 to 36 gives 0, 37 to 73 gives 1e6, 74 to 110 gives
    // -1e6, then it repeats. The tiny values fit a float, but the product of two of them
    // underflows to zero.
    return {
        { "+1e6", [] (int) { return 1.0e6; } },
        { "-1e6", [] (int) { return -1.0e6; } },
        { "alternating 1e6", [] (int n) { return n % 2 == 0 ? 1.0e6 : -1.0e6; } },
        { "steps 0 / 1e6 / -1e6", [] (int n) { return (n / 37) % 3 == 0 ? 0.0 : ((n / 37) % 3 == 1 ? 1.0e6 : -1.0e6); } },
        { "random in 1e6", [random] (int) { return std::uniform_real_distribution<double> (-1.0e6, 1.0e6) (*random); } },
        { "sine 1e6", [] (int n) { return 1.0e6 * std::sin (0.1 * n); } },
        { "tiny", [] (int n) { return n % 2 == 0 ? 1.0e-30 : -1.0e-30; } },
        { "1e6 then silence", [] (int n) { return n < 100 ? 1.0e6 : 0.0; } },
    };
}

constexpr int samplesPerPattern = 3000;

/** Runs every pattern through a fresh circuit; process (x) returns the values that must stay finite. */
template <typename Circuit>
void expectFiniteForAllPatterns (const std::string& circuitName)
{
    for (const auto& pattern : extremePatterns())
    {
        // A new circuit for each pattern keeps stored charge, or a value that is no longer finite,
        // from leaking into the next one. A failed ASSERT leaves this function, so the remaining
        // patterns of that circuit are skipped, but the caller goes on to its next circuit.
        Circuit circuit;
        for (int n = 0; n < samplesPerPattern; ++n)
        {
            for (const auto value : circuit.process (pattern.sample (n)))
                ASSERT_TRUE (std::isfinite (value)) << circuitName << ", " << pattern.name << ", sample " << n;
        }
    }
}

//==============================================================================
template <typename T>
struct LinearTree
{
    // Members are initialised in declaration order, so the leaves must stand before the adaptors
    // built from them. Float carries about seven digits: this 1e-9 Ohm vanishes when added to 1
    // Ohm or more.
    ResistiveVoltageSourceT<T> source { (T) 1.0e-9 };
    CapacitorT<T> c1 { (T) 1.0e-9 };
    InductorT<T> l1 { (T) 1.0e-3 };
    CapacitorAlphaT<T> c2 { (T) 47.0e-9, (T) 0.3 };
    ResistorCapacitorSeriesT<T> rcs { (T) 1.0, (T) 1.0e-3 };
    ResistorCapacitorParallelT<T> rcp { (T) 1.0e6, (T) 1.0e-12 };
    CapacitiveVoltageSourceT<T> cvs { (T) 1.0e-6 };
    ResistiveCapacitiveVoltageSourceT<T> rcvs { (T) 1.0e-3, (T) 1.0e-6 };
    ResistiveCurrentSourceT<T> current { (T) 1.0e5 };

    WDFSeriesT<T, decltype (source), decltype (c1)> s1 { source, c1 };
    WDFParallelT<T, decltype (s1), decltype (l1)> p1 { s1, l1 };
    WDFSeriesT<T, decltype (p1), decltype (c2)> s2 { p1, c2 };
    WDFParallelT<T, decltype (rcs), decltype (rcp)> p2 { rcs, rcp };
    WDFSeriesT<T, decltype (s2), decltype (p2)> s3 { s2, p2 };
    WDFParallelT<T, decltype (cvs), decltype (rcvs)> p3 { cvs, rcvs };
    WDFSeriesT<T, decltype (s3), decltype (p3)> s4 { s3, p3 };
    WDFParallelT<T, decltype (s4), decltype (current)> p4 { s4, current };
    PolarityInverterT<T, decltype (p4)> inverter { p4 };
    IdealVoltageSourceT<T, decltype (inverter)> root { inverter };

    std::array<T, 4> process (double x)
    {
        // The sources must be set before runRoot gathers the waves going up. They differ in sign
        // and size: x = 1e6 gives 1e6, -1e6 and 5e5 V, 1000 A, and 2.5e5 V at the root.
        source.setVoltage ((T) x);
        cvs.setVoltage ((T) -x);
        rcvs.setVoltage ((T) (0.5 * x));
        current.setCurrent ((T) (x * 1.0e-3));
        root.setVoltage ((T) (0.25 * x));
        runRoot (root, inverter);
        return { voltage (c1), voltage (l1), voltage (rcp), voltage (rcvs) };
    }
};

// Taking the diode as a template lets the same clipper run with DiodeT and DiodePairT, which must
// accept the same parameters and constructor arguments.
template <typename T, template <typename, typename, int, typename> class DiodeType>
struct DiodeClipper
{
    ResistiveVoltageSourceT<T> source { (T) 4700 };
    CapacitorT<T> capacitor { (T) 47.0e-9 };
    WDFParallelT<T, decltype (source), decltype (capacitor)> parallel { source, capacitor };
    DiodeType<T, decltype (parallel), 1, ferrox::Omega::Omega> diodes { parallel, (T) 2.52e-9, (T) 0.02585, (T) 1.75 };

    std::array<T, 2> process (double x)
    {
        source.setVoltage ((T) x);
        runRoot (diodes, parallel);
        // The wave leaving the root is returned too, so a solve that is not finite is caught
        // directly and not just through the capacitor.
        return { voltage (capacitor), diodes.wdf.b };
    }
};

/** Three-port series junction written as an R-type adaptor under an ideal source. */
struct SeriesCalc
{
    template <typename RType>
    static void calcImpedance (RType& rtype)
    {
        // Entry 0 is not used, since the up resistance is what this function has to set. In a
        // series loop it is the sum of the others: 1000 and 10 Ohm below give 1010 Ohm.
        const auto r = rtype.getPortResistances();
        // Up port 0 in a loop with ports 1 and 2; it is made reflection-free.
        const auto r0 = r[1] + r[2];
        // Port 0 goes from the first node to ground, port 1 from the second node to the first, and
        // port 2 from ground to the second, so the three voltages sum to zero around the loop.
        Eigen::MatrixXd incidence (2, 3);
        incidence << 1, -1, 0, 0, 1, -1;
        const auto s = wdf_test::referenceScattering (incidence, Eigen::Vector3d (r0, r[1], r[2]));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rtype.S.set (OutgoingPort { i }, IncidentPort { j }, (float) s (i, j));
        rtype.wdf.R = (float) r0;
    }
};

struct RtypeTree
{
    ResistiveVoltageSourceT<float> source { 1000.0f };
    CapacitorT<float> capacitor { 1.0e-6f };
    RtypeAdaptor<float, 0, SeriesCalc, decltype (source), decltype (capacitor)> rtype { source, capacitor };
    DiodePairT<float, decltype (rtype)> diodes { rtype, 1.0e-9f };

    std::array<float, 2> process (double x)
    {
        source.setVoltage ((float) x);
        runRoot (diodes, rtype);
        return { voltage (capacitor), diodes.wdf.b };
    }
};

template <typename T, int N>
struct TriodeCircuit
{
    ResistiveVoltageSourceT<T> input { (T) 1000 };
    PolarityInverterT<T, ResistiveVoltageSourceT<T>> grid { input };
    ResistorCapacitorParallelT<T> cathode { (T) 1500, (T) 22.0e-6 };
    ResistiveVoltageSourceT<T> plate { (T) 100000 };
    CommonCathodeTriodeWDF<T, decltype (grid), decltype (cathode), decltype (plate), N> triode { grid, cathode, plate };

    TriodeCircuit()
    {
        // Set once, as only the input changes per sample. Unlike the grid source, this one has no
        // inverter above it, so the sign is given here.
        plate.setVoltage ((T) -250);
        cathode.prepare ((T) 48000);
        triode.prepare ((T) 48000);
    }

    std::array<T, 5> process (double x)
    {
        input.setVoltage ((T) x);
        triode.process();
        return { voltage (plate), voltage (cathode), triode.gk.wdf.b, triode.pk.wdf.b, triode.rtype.wdf.b };
    }
};
} // namespace

//==============================================================================
TEST (WDFTorture, LinearTreesStayFinite)
{
    expectFiniteForAllPatterns<LinearTree<float>> ("linear tree, float");
    expectFiniteForAllPatterns<LinearTree<double>> ("linear tree, double");
    expectFiniteForAllPatterns<RtypeTree> ("R-type series junction with a diode pair");
}

TEST (WDFTorture, DiodeRootsStayFinite)
{
    expectFiniteForAllPatterns<DiodeClipper<float, DiodeT>> ("diode, float");
    expectFiniteForAllPatterns<DiodeClipper<double, DiodeT>> ("diode, double");
    expectFiniteForAllPatterns<DiodeClipper<float, DiodePairT>> ("diode pair, float");
    expectFiniteForAllPatterns<DiodeClipper<double, DiodePairT>> ("diode pair, double");
}

TEST (WDFTorture, TriodeStagesStayFinite)
{
    expectFiniteForAllPatterns<TriodeCircuit<float, 6>> ("triode, float, N 6");
    expectFiniteForAllPatterns<TriodeCircuit<float, 8>> ("triode, float, N 8");
    expectFiniteForAllPatterns<TriodeCircuit<float, 12>> ("triode, float, N 12");
    expectFiniteForAllPatterns<TriodeCircuit<float, 18>> ("triode, float, N 18");
    expectFiniteForAllPatterns<TriodeCircuit<double, 8>> ("triode, double, N 8");
    expectFiniteForAllPatterns<TriodeCircuit<double, 9>> ("triode, double, N 9");
    expectFiniteForAllPatterns<TriodeCircuit<double, 18>> ("triode, double, N 18");
}

TEST (WDFTorture, NonlinearPortsStayFiniteForExtremeIncidentWaves)
{
    // Waves handed straight to the ports, beyond what any circuit delivers.
    GridCathodePort<float, 6> gk;
    ResistorT<float> below { 1.0e-3f };
    // This port is built on gk.wdf, so the grid port must receive its wave first in the loop
    // below.
    PlateCathodePort<float, ResistorT<float>> pk { gk.wdf, below };
    DiodePairT<float, ResistorT<float>> pair { below, 1.0e-12f };
    DiodeT<float, ResistorT<float>> diode { below, 1.0e-12f };

    // 1e12 fits a float, but its fourth power overflows.
    for (const float a : { 0.0f, 1.0e-30f, -1.0e-30f, 1.0f, -1.0f, 1.0e6f, -1.0e6f, 1.0e12f, -1.0e12f })
    {
        for (const float previousGridWave : { 0.0f, 1.0e6f, -1.0e6f })
        {
            gk.incident (previousGridWave);
            // ASSERT here, because the plate result means little after a grid wave that is not
            // finite. The independent checks further down use EXPECT, so one failure does not hide
            // the others.
            ASSERT_TRUE (std::isfinite (gk.wdf.b)) << previousGridWave;
            pk.incident<6> (a);
            ASSERT_TRUE (std::isfinite (pk.wdf.b)) << a << ", grid " << previousGridWave;
        }
        // The inner loop takes the grid port only to 1e6; this covers the full range.
        gk.incident (a);
        EXPECT_TRUE (std::isfinite (gk.wdf.b)) << a;
        pair.incident (a);
        EXPECT_TRUE (std::isfinite (pair.reflected())) << a;
        diode.incident (a);
        EXPECT_TRUE (std::isfinite (diode.reflected())) << a;
    }
}
