#include <gtest/gtest.h>
#include <thrum/dsp/WDF.h>

#include "WDFTestSupport.h"

using namespace ferrox::wdft;

namespace
{
/** Fills S with S (i, j) = 10 i + j + 1, so any transposition or misplaced port shows. */
struct PatternCalc
{
    template <typename RType>
    static void calcImpedance (RType& rtype)
    {
        for (int i = 0; i < RType::numPorts; ++i)
            for (int j = 0; j < RType::numPorts; ++j)
                rtype.S.set (OutgoingPort { i }, IncidentPort { j }, 10.0 * i + j + 1.0);

        const auto resistances = rtype.getPortResistances();
        lastResistances.assign (resistances.begin(), resistances.end());
        rtype.wdf.R = 123.0;
        ++calls;
    }

    static inline std::vector<double> lastResistances;
    static inline int calls = 0;
};

double pattern (int outgoing, int incident) { return 10.0 * outgoing + incident + 1.0; }

/** Three sources under an R-type adaptor with its up port at UpIndex. */
template <int UpIndex>
void checkScatterConventionAndLag()
{
    ResistiveVoltageSourceT<double> s0 { 100.0 }, s1 { 200.0 }, s2 { 300.0 };
    RtypeAdaptor<double, UpIndex, PatternCalc, decltype (s0), decltype (s1), decltype (s2)> rtype { s0, s1, s2 };

    // Junction indices: the connected elements in order, the up port inserted at UpIndex.
    std::array<int, 3> junction {};
    for (int k = 0; k < 3; ++k)
        junction[(size_t) k] = k < UpIndex ? k : k + 1;

    std::vector<double> expectedResistances (4);
    expectedResistances[(size_t) junction[0]] = 100.0;
    expectedResistances[(size_t) junction[1]] = 200.0;
    expectedResistances[(size_t) junction[2]] = 300.0;
    expectedResistances[(size_t) UpIndex] = PatternCalc::lastResistances[(size_t) UpIndex];
    EXPECT_EQ (PatternCalc::lastResistances, expectedResistances);
    EXPECT_DOUBLE_EQ (rtype.wdf.G, 1.0 / 123.0);
    EXPECT_EQ (rtype.S.get (OutgoingPort { UpIndex }, IncidentPort { UpIndex }), 0.0) << "the up port is reflection-free";

    s0.setVoltage (1.0);
    s1.setVoltage (2.0);
    s2.setVoltage (3.0);

    // Nothing has been scattered yet: the wave sent up is still the initial 0.
    EXPECT_EQ (rtype.reflected(), 0.0);

    std::array<double, 4> in {};
    in[(size_t) junction[0]] = 1.0;
    in[(size_t) junction[1]] = 2.0;
    in[(size_t) junction[2]] = 3.0;
    in[(size_t) UpIndex] = 5.0;
    rtype.incident (5.0);

    const auto expectedOut = [&] (int i) {
        double sum = 0.0;
        for (int j = 0; j < 4; ++j)
            sum += (i == UpIndex && j == UpIndex ? 0.0 : pattern (i, j)) * in[(size_t) j];
        return sum;
    };
    EXPECT_DOUBLE_EQ (s0.wdf.a, expectedOut (junction[0]));
    EXPECT_DOUBLE_EQ (s1.wdf.a, expectedOut (junction[1]));
    EXPECT_DOUBLE_EQ (s2.wdf.a, expectedOut (junction[2]));

    // New waves below are gathered, but the wave sent up is the one of the previous scatter.
    s0.setVoltage (-7.0);
    s1.setVoltage (-8.0);
    s2.setVoltage (-9.0);
    EXPECT_DOUBLE_EQ (rtype.reflected(), expectedOut (UpIndex));
    EXPECT_DOUBLE_EQ (rtype.reflected(), expectedOut (UpIndex));
}

/** Port 0: source (1 kOhm) node to ground; port 1: 1 uF node to ground; port 2: 10 kOhm node to ground. */
struct SourceCapLoadCalc
{
    template <typename RType>
    static void calcImpedance (RType& rtype)
    {
        const auto r = rtype.getPortResistances();
        Eigen::MatrixXd incidence (1, 3);
        incidence << 1.0, 1.0, 1.0;
        const auto s = wdf_test::referenceScattering (incidence, Eigen::Vector3d (r[0], r[1], r[2]));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rtype.S.set (OutgoingPort { i }, IncidentPort { j }, s (i, j));
    }
};

/** Uneven coefficients of mixed sizes, so a change in the order of a row's sum shows in the last bits. */
struct UnevenCalc
{
    template <typename RType>
    static void calcImpedance (RType& rtype)
    {
        for (int i = 0; i < RType::numPorts; ++i)
            for (int j = 0; j < RType::numPorts; ++j)
                rtype.S.set (OutgoingPort { i }, IncidentPort { j }, std::sin (1.7f * (float) i + 0.3f * (float) j) * (1.0f + 1.0e3f * (float) (j % 2)));
        rtype.wdf.R = 50.0f;
    }
};

struct RootRCCircuit
{
    ResistiveVoltageSourceT<double> source { 1000.0 };
    CapacitorT<double> capacitor { 1.0e-6 };
    ResistorT<double> load { 10000.0 };
    RootRtypeAdaptor<double, SourceCapLoadCalc, decltype (source), decltype (capacitor), decltype (load)> root { source, capacitor, load };

    double process (double x)
    {
        source.setVoltage (x);
        root.compute();
        // compute() has already asked every port for its next reflected wave, so a
        // reactive port's (a + b) / 2 would mix two samples; the load's b is always 0.
        return voltage (load);
    }
};
} // namespace

//==============================================================================
TEST (WDFRtype, ScattersOutgoingFromIncidentAndSendsTheLastScatterUp)
{
    checkScatterConventionAndLag<0>();
    checkScatterConventionAndLag<2>();
    checkScatterConventionAndLag<3>();
}

TEST (WDFRtype, DownPortChangesRecomputeTheMatrixAndClimb)
{
    ResistorT<double> r0 { 100.0 }, r1 { 200.0 };
    RtypeAdaptor<double, 1, PatternCalc, decltype (r0), decltype (r1)> rtype { r0, r1 };
    ResistorT<double> side { 50.0 };
    WDFSeriesT<double, decltype (rtype), decltype (side)> series { rtype, side };
    EXPECT_DOUBLE_EQ (series.wdf.R, 173.0);

    const auto before = PatternCalc::calls;
    r1.setResistance (400.0);
    EXPECT_EQ (PatternCalc::calls, before + 1);
    EXPECT_EQ (PatternCalc::lastResistances[2], 400.0);

    r1.setResistance (400.0);
    EXPECT_EQ (PatternCalc::calls, before + 1);
}

TEST (WDFRtype, RootJunctionAnswersOneSampleLateWithTheAnalyticCharge)
{
    RootRCCircuit circuit;
    EXPECT_EQ (circuit.process (1.0), 0.0) << "the step enters the junction at the next sample";

    // From then on the trapezoidal charge of 1 uF through 1 kOhm || 10 kOhm towards 10/11 V,
    // seen one and a half samples late.
    const auto tau = 1.0e-6 * 1000.0 * 10000.0 / 11000.0;
    for (int n = 1; n < 400; ++n)
    {
        const auto expected = 10.0 / 11.0 * (1.0 - std::exp (-((double) n - 0.5) / 48000.0 / tau));
        ASSERT_NEAR (circuit.process (1.0), expected, 1.0e-4) << "sample " << n;
    }

    // Steady-state sine: the bilinear response with one sample of delay.
    RootRCCircuit sineCircuit;
    const int window = 480, cycles = 10;
    const auto w = 2.0 * wdf_test::pi * cycles / window;
    std::vector<double> input (window), output (window);
    for (int n = 0; n < 20 * window; ++n)
    {
        const auto x = std::sin (w * n);
        const auto y = sineCircuit.process (x);
        if (n >= 19 * window)
        {
            input[(size_t) (n - 19 * window)] = x;
            output[(size_t) (n - 19 * window)] = y;
        }
    }
    const auto z = std::polar (1.0, w);
    const auto s = 2.0 * 48000.0 * (z - 1.0) / (z + 1.0);
    const auto expected = std::polar (1.0, -w) * (10000.0 / (11000.0 + s * 1.0e-6 * 1.0e7));
    const auto measured = wdf_test::phasorOf (output, cycles) / wdf_test::phasorOf (input, cycles);
    EXPECT_LT (std::abs (measured - expected), 1.0e-9);
}

TEST (WDFRtype, TheWaveSentUpIsTheScatterOfItsRowBitForBit)
{
    // Float waves of mixed sizes through the uneven matrix, the up port first and last.
    const auto check = [] (auto upIndex) {
        constexpr int up = decltype (upIndex)::value;
        ResistiveVoltageSourceT<float> s0 { 100.0f }, s1 { 200.0f }, s2 { 300.0f };
        RtypeAdaptor<float, up, UnevenCalc, decltype (s0), decltype (s1), decltype (s2)> rtype { s0, s1, s2 };

        for (int n = 0; n < 200; ++n)
        {
            const auto k = (float) n;
            s0.setVoltage (std::sin (0.37f * k) * 3.1f);
            s1.setVoltage (std::cos (0.11f * k) * 1.0e-3f);
            s2.setVoltage (std::sin (0.05f * k) * 700.0f);
            const auto x = std::cos (0.9f * k) * 1.0e4f;

            typename decltype (rtype)::Matrix::WaveVector in {}, out {};
            in[(size_t) (up == 0 ? 1 : 0)] = s0.reflected();
            in[(size_t) (up <= 1 ? 2 : 1)] = s1.reflected();
            in[(size_t) (up <= 2 ? 3 : 2)] = s2.reflected();
            in[(size_t) up] = x;
            rtype.S.scatter (in, out);

            rtype.reflected();
            rtype.incident (x);
            ASSERT_EQ (rtype.reflected(), out[(size_t) up]) << "up port " << up << ", sample " << n;
        }
    };
    check (std::integral_constant<int, 0> {});
    check (std::integral_constant<int, 3> {});
}
