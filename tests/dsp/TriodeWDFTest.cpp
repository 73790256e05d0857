#include <gtest/gtest.h>
#include <random>
#include <thrum/dsp/CommonCathodeTriodeWDF.h>
#include <thrum/dsp/WDF.h>

#include "WDFTestSupport.h"

using namespace ferrox::wdft;

namespace
{
/** A stand-in junction: the impedance calculator needs only these three members. */
struct FakeJunction
{
    std::array<double, 6> resistances {};
    ScatteringMatrix<double, 6> S;
    WDFMembers<double> wdf;

    std::array<double, 6> getPortResistances() const { return resistances; }
};

struct ResistorNetworks
{
    ResistorT<double> grid { 1.0 }, cathode { 1.0 }, plate { 1.0 };
};
using DoubleTriode = CommonCathodeTriodeWDF<double, ResistorT<double>, ResistorT<double>, ResistorT<double>, 8>;

/** Node-port incidence of the stage (rows grid, cathode, plate; ports 0 to 5). */
Eigen::MatrixXd triodeIncidence (int ports)
{
    Eigen::MatrixXd q (3, 6);
    q << -1, 1, 0, 0, 1, 0, // grid
        0, -1, 1, 0, 0, -1, // cathode
        0, 0, 0, -1, -1, 1; // plate
    return q.leftCols (ports);
}

/** Resistance seen into the plate-cathode port with ports 0 to 4 in place. */
double drivingPointResistance (const Eigen::VectorXd& r5)
{
    const auto q = triodeIncidence (5);
    const Eigen::MatrixXd nodal = q * r5.cwiseInverse().asDiagonal() * q.transpose();
    const Eigen::Vector3d port5 (0.0, -1.0, 1.0);
    return port5.dot (nodal.inverse() * port5);
}

//==============================================================================
/** The law constants of the stage's ports, in double, for reference solutions. */
struct TubeLaws
{
    double gridSlope = 11.99, gridOffset = 3.917e-8, gridScale = 1837.2663193380326;
    double gridCoefficient = 4.56, plateCoefficient = 0.026237054085155347, cathodeScale = 3326.0393873085336;

    static double softplus (double x) { return x > 30.0 ? x : std::log1p (std::exp (x)); }

    double gridCurrent (double vgk) const { return (softplus (gridSlope * vgk) + gridOffset) / (2.0 * gridScale); }
    double cathodeCurrent (double vgk, double vpk) const
    {
        return softplus (gridCoefficient * vgk + 2.0 * plateCoefficient * vpk) / cathodeScale;
    }
};

/** Grid through Rg (input inverted so the grid follows it), cathode Rk || Ck, plate load Ra from B+. */
template <typename T, int N>
struct TriodeStage
{
    static constexpr double rg = 1000.0, rk = 1500.0, ra = 100000.0, supply = 250.0;

    ResistiveVoltageSourceT<T> input { (T) rg };
    PolarityInverterT<T, ResistiveVoltageSourceT<T>> grid { input };
    ResistorCapacitorParallelT<T> cathode;
    ResistiveVoltageSourceT<T> plate { (T) ra };
    CommonCathodeTriodeWDF<T, decltype (grid), decltype (cathode), decltype (plate), N> triode { grid, cathode, plate };

    explicit TriodeStage (double cathodeCapacitance, double fs = 48000.0) : cathode ((T) rk, (T) cathodeCapacitance)
    {
        plate.setVoltage ((T) -supply); // port 3 runs from ground to the plate
        cathode.prepare ((T) fs);
        triode.prepare ((T) fs);
    }

    /** One sample; returns the plate voltage. */
    T process (T x)
    {
        input.setVoltage (x);
        triode.process();
        return -voltage (plate);
    }
};

/** Bias point (vg, vk, vp) of the stage with 0 V input, by Newton's method in double. */
Eigen::Vector3d referenceBias()
{
    using Stage = TriodeStage<double, 8>;
    const TubeLaws laws;
    const auto residual = [&] (const Eigen::Vector3d& x) {
        const auto vg = x[0], vk = x[1], vp = x[2];
        const auto ig = laws.gridCurrent (vg - vk);
        const auto ik = laws.cathodeCurrent (vg - vk, vp - vk);
        return Eigen::Vector3d (-vg / Stage::rg - ig, vk / Stage::rk - ik, (Stage::supply - vp) / Stage::ra - (ik - ig));
    };

    Eigen::Vector3d x (0.0, 1.0, 200.0);
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        const auto f = residual (x);
        Eigen::Matrix3d jacobian;
        for (int c = 0; c < 3; ++c)
        {
            auto shifted = x;
            shifted[c] += 1.0e-7;
            jacobian.col (c) = (residual (shifted) - f) / 1.0e-7;
        }
        x -= jacobian.partialPivLu().solve (f);
    }
    return x;
}
} // namespace

//==============================================================================
TEST (TriodeWDF, JunctionScatteringMatchesTheMatrixFormula)
{
    std::mt19937 random (12345);
    std::uniform_real_distribution<double> decades (0.0, 7.0);

    for (int trial = 0; trial < 200; ++trial)
    {
        FakeJunction junction;
        Eigen::VectorXd r (5);
        for (int i = 0; i < 5; ++i)
            r[i] = junction.resistances[(size_t) i] = std::pow (10.0, decades (random));

        DoubleTriode::ImpedanceCalc::calcImpedance (junction);

        const auto r5 = drivingPointResistance (r);
        ASSERT_NEAR (junction.wdf.R, r5, 1.0e-9 * r5);

        Eigen::VectorXd all (6);
        all << r, r5;
        const auto reference = wdf_test::referenceScattering (triodeIncidence (6), all);
        ASSERT_NEAR (reference (5, 5), 0.0, 1.0e-9);

        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                ASSERT_NEAR (junction.S.get (OutgoingPort { i }, IncidentPort { j }), reference (i, j), 1.0e-7 * (1.0 + std::abs (reference (i, j))))
                    << "S (" << i << ", " << j << ") in trial " << trial;

        // The up-port row in closed form.
        const double R0 = r[0], R1 = r[1], R2 = r[2], R3 = r[3], R4 = r[4];
        const auto d5 = (R0 + R1 + R2) * (R3 + R4) + R0 * R1 + R0 * R2;
        const double row[5] = { (R2 * R4 - R1 * R3) / d5,
                                (R2 * R4 + (R0 + R2) * R3 + R0 * R2) / d5,
                                -((R0 + R1) * R4 + R1 * R3 + R0 * R1) / d5,
                                -((R0 + R1 + R2) * R4 + R0 * R1) / d5,
                                -((R0 + R1 + R2) * R3 + R0 * R2) / d5 };
        for (int j = 0; j < 5; ++j)
            ASSERT_NEAR (junction.S.get (OutgoingPort { 5 }, IncidentPort { j }), row[j], 1.0e-7 * (1.0 + std::abs (row[j])));
    }

    // All five at 1 Ohm: two paths of 2 Ohm in parallel.
    FakeJunction unit;
    unit.resistances = { 1.0, 1.0, 1.0, 1.0, 1.0, 0.0 };
    DoubleTriode::ImpedanceCalc::calcImpedance (unit);
    EXPECT_DOUBLE_EQ (unit.wdf.R, 1.0);
}

TEST (TriodeWDF, StageJunctionFollowsItsPortResistances)
{
    TriodeStage<float, 8> stage (1.0e-6);
    const auto& rtype = stage.triode.rtype;
    const auto ports = rtype.getPortResistances();

    EXPECT_FLOAT_EQ (ports[0], 1000.0f);
    EXPECT_FLOAT_EQ (ports[1], stage.triode.gkParallel.wdf.R);
    EXPECT_FLOAT_EQ (ports[2], stage.cathode.wdf.R);
    EXPECT_FLOAT_EQ (ports[3], 100000.0f);
    EXPECT_FLOAT_EQ (ports[4], stage.triode.cgp.wdf.R);

    Eigen::VectorXd r (5);
    for (int i = 0; i < 5; ++i)
        r[i] = ports[(size_t) i];
    EXPECT_NEAR (rtype.wdf.R, drivingPointResistance (r), 1.0e-5 * rtype.wdf.R);
    EXPECT_FLOAT_EQ (stage.triode.pk.wdf.R, stage.triode.pkParallel.wdf.R);

    // New tube constants reach every adaptor up to the plate port.
    auto& gk = stage.triode.gk;
    gk.operatingVoltage = 2.03f;
    gk.gridSlope = 9.901f;
    gk.maxConductance = 6.177e-4f;
    gk.propagateImpedanceChange();
    const auto e = std::exp (9.901 * 2.03);
    EXPECT_NEAR (gk.wdf.G, 6.177e-4 * e / (e + 1.0), 1.0e-9);
    EXPECT_FLOAT_EQ (stage.triode.rtype.getPortResistances()[1], stage.triode.gkParallel.wdf.R);
    EXPECT_FLOAT_EQ (stage.triode.pk.wdf.R, stage.triode.pkParallel.wdf.R);
}

TEST (TriodeWDF, NewtonStepsAreCapped)
{
    // A residual that never converges runs into the cap: N + 2 steps.
    const auto stepsOf = [] (auto solve) {
        int calls = 0;
        solve ([&calls] (double) { ++calls; return std::pair<double, double> { 1.0, 1.0e-3 }; });
        return calls;
    };
    EXPECT_EQ (stepsOf ([] (auto f) { return solveNewton<6 + 2> (0.0, f); }), 8);
    EXPECT_EQ (stepsOf ([] (auto f) { return solveNewton<18 + 2> (0.0, f); }), 20);

    // A first step below 1e-4 ends the solve after one step; a linear residual needs two.
    int calls = 0;
    const auto small = solveNewton<10> (1.0, [&calls] (double) { ++calls; return std::pair<double, double> { 1.0e-5, 1.0 }; });
    EXPECT_EQ (calls, 1);
    EXPECT_DOUBLE_EQ (small, 1.0 - 1.0e-5);

    calls = 0;
    const auto root = solveNewton<10> (-3.0, [&calls] (double b) { ++calls; return std::pair<double, double> { 2.0 * b - 1.0, 2.0 }; });
    EXPECT_EQ (calls, 2);
    EXPECT_DOUBLE_EQ (root, 0.5);
}

TEST (TriodeWDF, PortsSolveTheirLaws)
{
    const TubeLaws laws;

    GridCathodePort<double, 18> gk;
    for (const double a : { -5.0, -1.0, -0.1, 0.0, 0.2, 0.5, 1.0 })
    {
        gk.incident (a);
        const auto v = voltage (gk), i = current (gk);
        EXPECT_NEAR (i, laws.gridCurrent (v), 2.0e-3 * laws.gridCurrent (v) + 1.0e-9) << a;
    }

    ResistorT<double> below { 60000.0 };
    PlateCathodePort<double, ResistorT<double>> pk { gk.wdf, below };
    gk.incident (-3.0);
    const auto vg = voltage (gk);
    const auto ig = current (gk);
    for (const double a : { 50.0, 150.0, 250.0, 400.0 })
    {
        pk.incident<18> (a);
        // The port keeps its old G; its current follows from its matched R.
        const auto v = voltage (pk);
        const auto ip = (pk.wdf.a - pk.wdf.b) / (2.0 * pk.wdf.R);
        EXPECT_NEAR (ip + ig, laws.cathodeCurrent (vg, v), 2.0e-3 * laws.cathodeCurrent (vg, v)) << a;
    }
}

TEST (TriodeWDF, SettlesToTheBiasPointOfTheCircuit)
{
    const auto bias = referenceBias();
    ASSERT_GT (bias[1], 0.5); // a sensible operating point: cathode above ground,
    ASSERT_GT (bias[2], 100.0); // plate well below the supply
    ASSERT_LT (bias[2], 240.0);

    const auto check = [&bias] (auto& stage) {
        double plate = 0.0;
        for (int n = 0; n < 20000; ++n)
            plate = (double) stage.process (0);

        EXPECT_NEAR (plate, bias[2], 2.0e-3 * bias[2]);
        EXPECT_NEAR ((double) voltage (stage.cathode), bias[1], 2.0e-3 * bias[1]);

        // Settled: the output stays put.
        for (int n = 0; n < 1000; ++n)
            ASSERT_NEAR ((double) stage.process (0), plate, 1.0e-4 * bias[2]);
    };

    TriodeStage<float, 6> float6 (1.0e-6);
    TriodeStage<float, 18> float18 (1.0e-6);
    TriodeStage<double, 8> double8 (1.0e-6);
    TriodeStage<double, 9> double9 (1.0e-6, 96000.0);
    check (float6);
    check (float18);
    check (double8);
    check (double9);
}

TEST (TriodeWDF, SmallSignalGainMatchesTheLinearisedCircuit)
{
    using Stage = TriodeStage<double, 8>;
    const auto fs = 48000.0;
    const auto ck = 100.0e-6;
    Stage stage (ck, fs);

    // Linearise the tube at the reference bias point.
    const auto bias = referenceBias();
    const TubeLaws laws;
    const auto vgk = bias[0] - bias[1], vpk = bias[2] - bias[1], h = 1.0e-6;
    const auto gg = (laws.gridCurrent (vgk + h) - laws.gridCurrent (vgk - h)) / (2.0 * h);
    const auto gmk = (laws.cathodeCurrent (vgk + h, vpk) - laws.cathodeCurrent (vgk - h, vpk)) / (2.0 * h);
    const auto gp = (laws.cathodeCurrent (vgk, vpk + h) - laws.cathodeCurrent (vgk, vpk - h)) / (2.0 * h);

    for (int n = 0; n < 60000; ++n)
        stage.process (0.0);

    for (const int cycles : { 1, 10 }) // 100 Hz, 1 kHz
    {
        const int window = 480;
        const auto w = 2.0 * wdf_test::pi * cycles / window;
        const auto z = std::polar (1.0, w);
        const auto s = 2.0 * fs * (z - 1.0) / (z + 1.0);

        // Nodal equations (grid, cathode, plate) of the small-signal circuit for a unit input.
        using C = std::complex<double>;
        const C ygk = s * 2.3e-12, ygp = s * 2.4e-12, ypk = s * 9.0e-13;
        const C yk = 1.0 / Stage::rk + s * ck;
        const auto gmp = gmk - gg; // plate current per grid volt
        Eigen::Matrix3cd y;
        y << 1.0 / Stage::rg + gg + ygk + ygp, -gg - ygk, -ygp,
            -gg - ygk - gmp, yk + gg + gmp + gp + ygk + ypk, -gp - ypk,
            gmp - ygp, -gmp - gp - ypk, 1.0 / Stage::ra + gp + ygp + ypk;
        const Eigen::Vector3cd nodes = y.partialPivLu().solve (Eigen::Vector3cd (1.0 / Stage::rg, 0.0, 0.0));
        const auto expectedGain = nodes[2];
        ASSERT_GT (std::abs (expectedGain), 20.0);

        std::vector<double> input ((size_t) window), output ((size_t) window);
        for (int n = 0; n < 40 * window; ++n)
        {
            const auto x = 0.002 * std::sin (w * n);
            const auto plate = stage.process (x);
            if (n >= 39 * window)
            {
                input[(size_t) (n - 39 * window)] = x;
                output[(size_t) (n - 39 * window)] = plate;
            }
        }
        const auto gain = wdf_test::phasorOf (output, cycles) / wdf_test::phasorOf (input, cycles);

        EXPECT_NEAR (std::abs (gain), std::abs (expectedGain), 0.01 * std::abs (expectedGain)) << cycles;

        // The ports are solved together with the tree in the same sample: the stage is the
        // bilinear image of the circuit, in phase as in gain, with no sample of delay in its loops.
        const auto lagInSamples = std::arg (expectedGain / gain) / w;
        EXPECT_NEAR (lagInSamples, 0.0, 0.02) << cycles;
    }
}
