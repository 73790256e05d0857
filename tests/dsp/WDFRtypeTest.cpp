#include <gtest/gtest.h>
#include <thrum/dsp/WDF.h>
#include <thrum/dsp/WDFRtypeSolver.h>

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

/**
    Three sources under an R-type adaptor with its up port at UpIndex: the
    scatter's convention, and which waves the one sent up is made of.
*/
template <int UpIndex, UpWave Timing>
void checkScatterConventionAndUpWave()
{
    ResistiveVoltageSourceT<double> s0 { 100.0 }, s1 { 200.0 }, s2 { 300.0 };
    TimedRtypeAdaptor<double, UpIndex, Timing, PatternCalc, decltype (s0), decltype (s1), decltype (s2)> rtype { s0, s1, s2 };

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

    std::array<double, 4> in {};
    const auto setSources = [&] (double v0, double v1, double v2) {
        s0.setVoltage (v0);
        s1.setVoltage (v1);
        s2.setVoltage (v2);
        in[(size_t) junction[0]] = v0;
        in[(size_t) junction[1]] = v1;
        in[(size_t) junction[2]] = v2;
    };
    const auto expectedOut = [&] (int i) {
        double sum = 0.0;
        for (int j = 0; j < 4; ++j)
            sum += (i == UpIndex && j == UpIndex ? 0.0 : pattern (i, j)) * in[(size_t) j];
        return sum;
    };

    // Before any scatter the delayed wave is still the initial 0; the present one is the up row of the waves.
    setSources (1.0, 2.0, 3.0);
    EXPECT_DOUBLE_EQ (rtype.reflected(), Timing == UpWave::present ? expectedOut (UpIndex) : 0.0);

    in[(size_t) UpIndex] = 5.0;
    rtype.incident (5.0);
    EXPECT_DOUBLE_EQ (s0.wdf.a, expectedOut (junction[0]));
    EXPECT_DOUBLE_EQ (s1.wdf.a, expectedOut (junction[1]));
    EXPECT_DOUBLE_EQ (s2.wdf.a, expectedOut (junction[2]));

    // New waves are gathered: the delayed wave is the previous scatter's, the present one is made of them.
    const auto previous = expectedOut (UpIndex);
    setSources (-7.0, -8.0, -9.0);
    const auto expectedUp = Timing == UpWave::present ? expectedOut (UpIndex) : previous;
    EXPECT_DOUBLE_EQ (rtype.reflected(), expectedUp);
    EXPECT_DOUBLE_EQ (rtype.reflected(), expectedUp);
    EXPECT_NE (previous, expectedOut (UpIndex));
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

/** One loop through the up port, a resistor and a capacitor: V0 + V1 + V2 = 0. */
struct SeriesLoopCalc : DerivedRtypeImpedance<SeriesLoopCalc>
{
    static constexpr LoopRtypeNetwork<1, 3> network { { { { 1, 1, 1 } } } };
};

/**
    An ideal source driving 10 kOhm into 1 nF through one junction, the
    capacitor's voltage the output: a first-order low-pass (corner 15.9 kHz)
    whose bilinear image has the gain 1 / |1 + j W R C| at
    W = 2 fs tan (pi f / fs).
*/
template <UpWave Timing>
double lowPassGainAt (double fs, int samplesPerCycle)
{
    ResistorT<double> r { 10.0e3 };
    CapacitorT<double> c { 1.0e-9 };
    TimedRtypeAdaptor<double, 0, Timing, SeriesLoopCalc, decltype (r), decltype (c)> junction { r, c };
    IdealVoltageSourceT<double, decltype (junction)> source { junction };
    c.prepare (fs);

    const int cycles = 50, settle = 2000;
    std::vector<double> in ((size_t) (cycles * samplesPerCycle)), out (in.size());
    for (int n = 0; n < settle + (int) in.size(); ++n)
    {
        const auto x = std::sin (2.0 * wdf_test::pi * n / samplesPerCycle);
        source.setVoltage (x);
        source.incident (junction.reflected());
        junction.incident (source.reflected());
        if (n >= settle)
        {
            in[(size_t) (n - settle)] = x;
            out[(size_t) (n - settle)] = voltage (c);
        }
    }
    return std::abs (wdf_test::phasorOf (out, cycles) / wdf_test::phasorOf (in, cycles));
}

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
    checkScatterConventionAndUpWave<0, UpWave::previousScatter>();
    checkScatterConventionAndUpWave<2, UpWave::previousScatter>();
    checkScatterConventionAndUpWave<3, UpWave::previousScatter>();
}

TEST (WDFRtype, LinearAdaptorSendsUpTheWavesItHasJustGathered)
{
    checkScatterConventionAndUpWave<0, UpWave::present>();
    checkScatterConventionAndUpWave<2, UpWave::present>();
    checkScatterConventionAndUpWave<3, UpWave::present>();
}

TEST (WDFRtype, LinearAdaptorUnderAnIdealSourceIsTheBilinearImageOfItsCircuit)
{
    // From 160 Hz to a quarter of the rate. The delayed up wave lifts the
    // top by several dB (+4.9 dB at 8 kHz, where the image is -1.2 dB): why
    // a linear tree takes the other.
    const double fs = 48000.0;
    const auto toDecibels = [] (double g) { return 20.0 * std::log10 (g); };
    for (const auto samplesPerCycle : { 300, 48, 12, 6, 4 })
    {
        const auto f = fs / samplesPerCycle;
        const auto w = 2.0 * fs * std::tan (wdf_test::pi * f / fs);
        const auto expected = toDecibels (1.0 / std::abs (std::complex<double> (1.0, w * 10.0e3 * 1.0e-9)));
        EXPECT_NEAR (toDecibels (lowPassGainAt<UpWave::present> (fs, samplesPerCycle)), expected, 1.0e-6) << f << " Hz";
        if (samplesPerCycle == 12 || samplesPerCycle == 6)
        {
            EXPECT_GT (toDecibels (lowPassGainAt<UpWave::previousScatter> (fs, samplesPerCycle)) - expected, 1.0) << f << " Hz";
        }
    }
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
    const auto check = [] (auto upIndex, auto timing) {
        constexpr int up = decltype (upIndex)::value;
        ResistiveVoltageSourceT<float> s0 { 100.0f }, s1 { 200.0f }, s2 { 300.0f };
        TimedRtypeAdaptor<float, up, decltype (timing)::value, UnevenCalc, decltype (s0), decltype (s1), decltype (s2)> rtype { s0, s1, s2 };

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
            ASSERT_EQ (rtype.reflected(), out[(size_t) up]) << "up port " << up << ", timing " << (int) decltype (timing)::value << ", sample " << n;
        }
    };
    // Either timing: the delayed wave is the scatter's, the present one the same row over the same waves.
    using Delayed = std::integral_constant<UpWave, UpWave::previousScatter>;
    using Present = std::integral_constant<UpWave, UpWave::present>;
    check (std::integral_constant<int, 0> {}, Delayed {});
    check (std::integral_constant<int, 3> {}, Delayed {});
    check (std::integral_constant<int, 0> {}, Present {});
    check (std::integral_constant<int, 3> {}, Present {});
}
