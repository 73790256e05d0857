/*
 * Checks WahCircuitModel against slower computations made independently of it. directSolve
 * rebuilds the state-space matrices by inverting the whole circuit system, and a Newton solve run
 * to convergence gives reference samples. Other tests cover the pedal sweep, recovery from bad
 * input, allocation and paired channels. A model is used in a fixed order: prepare for a rate, set
 * the pot, then process samples, and settledModel does this for tests that start from the
 * operating point.
 */
#include <thrum/processors/other/WahCircuitModel.h>

#include <dsp/SineFit.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
using Model = WahCircuitModel;
// Rows 13 and 14 of the system belong to the two voltage sources, the input signal and the supply.
// The lower rows are circuit nodes.
constexpr int N = Model::systemSize;

// Builds one column per element, with +1 at its first node and -1 at its second. A negative index
// means ground, which has no row, so that end is left out.
template <size_t Count>
Eigen::MatrixXd incidenceOf (const std::array<Model::Element, Count>& elements)
{
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero (N, (int) Count);
    for (size_t c = 0; c < Count; ++c)
    {
        if (elements[c].first >= 0)
            m (elements[c].first, (int) c) += 1.0;
        if (elements[c].second >= 0)
            m (elements[c].second, (int) c) -= 1.0;
    }
    return m;
}

/** The state-space matrices from one direct inversion of the whole nodal system, the pot legs stamped in. */
Model::StateSpace directSolve (double rate, double lowerLeg, double upperLeg)
{
    const auto NR = incidenceOf (Model::resistors);
    const auto NX = incidenceOf (Model::storingElements);
    const auto NN = incidenceOf (Model::transistorPorts);
    const auto NV = incidenceOf (Model::potLegs);
    Eigen::MatrixXd NU = Eigen::MatrixXd::Zero (N, 2);
    // Input 0 is the signal and input 1 the supply. Each drives its own source row.
    NU (13, 0) = 1.0;
    NU (14, 1) = 1.0;
    Eigen::MatrixXd NO = Eigen::MatrixXd::Zero (N, 1);
    // The output is the voltage of node 7.
    NO (7, 0) = 1.0;

    Eigen::VectorXd GR (Model::numResistors), GX (Model::numStates), Z (Model::numStates);
    for (int r = 0; r < Model::numResistors; ++r)
        GR (r) = 1.0 / Model::resistors[(size_t) r].value;
    for (int s = 0; s < Model::numStates; ++s)
    {
        // State 5 is the inductor and the others are capacitors. The trapezoidal rule turns a
        // capacitor into a conductance of 2 * C * rate, so 10 nF at 96 kHz gives 0.00192 S, and an
        // inductor into 1 / (2 * L * rate). Its state also takes the opposite sign in Z.
        const auto isInductor = s == 5;
        GX (s) = isInductor ? 1.0 / (2.0 * Model::storingElements[(size_t) s].value * rate) : 2.0 * Model::storingElements[(size_t) s].value * rate;
        Z (s) = isInductor ? -1.0 : 1.0;
    }
    // Both legs must be above zero, or the conductance is infinite. The pedal positions in the
    // tests stay between 0.1 and 0.99 for that reason.
    const Eigen::Vector2d GV { 1.0 / lowerLeg, 1.0 / upperLeg };

    Eigen::MatrixXd S = NR * GR.asDiagonal() * NR.transpose() + NX * GX.asDiagonal() * NX.transpose() + NV * GV.asDiagonal() * NV.transpose();
    // The sources tie node 0 to the signal and node 12 to the supply. Their rows have zeros on the
    // diagonal, so the inversion below needs pivoting.
    S (0, 13) = S (13, 0) = 1.0;
    S (12, 14) = S (14, 12) = 1.0;
    const Eigen::MatrixXd Si = S.fullPivLu().inverse();

    // A, B and C share this factor: it turns node voltages into the next states of the storing
    // elements. A then subtracts the old state with the sign from Z.
    const Eigen::MatrixXd left = 2.0 * Z.cwiseProduct (GX).asDiagonal() * NX.transpose() * Si;
    Model::StateSpace m;
    m.A = left * NX - Eigen::MatrixXd (Z.asDiagonal());
    m.B = left * NU;
    m.C = left * NN;
    m.D = NO.transpose() * Si * NX;
    m.E = NO.transpose() * Si * NU;
    m.F = NO.transpose() * Si * NN;
    m.G = NN.transpose() * Si * NX;
    m.H = NN.transpose() * Si * NU;
    m.K = NN.transpose() * Si * NN;
    // The supply columns are scaled by 9 V, so callers pass 1.0 as the second input for full
    // supply.
    m.B.col (1) *= 9.0;
    m.E.col (1) *= 9.0;
    m.H.col (1) *= 9.0;
    return m;
}

// The tolerance is relative for matrices with large entries and absolute for small ones. A largest
// entry of 50 allows 5e-8, while one of 0.001 still allows 1e-9.
template <typename A, typename B>
void expectClose (const A& actual, const B& expected, const char* name)
{
    const auto scale = std::max (1.0, expected.cwiseAbs().maxCoeff());
    EXPECT_LT ((actual - expected).cwiseAbs().maxCoeff(), 1.0e-9 * scale) << name;
}

// The lower leg shrinks as p grows: p = 0.1 leaves 90 % of the pot in the lower leg and 10 % in
// the upper.
void setPedal (Model& model, double p)
{
    model.setPotResistances ((1.0 - p) * Model::potResistance, p * Model::potResistance);
}

/** A model at rate, settled on silence for two seconds of circuit time. */
Model settledModel (double rate)
{
    Model model;
    model.prepare (rate);
    setPedal (model, 0.5);
    // Only channel 0 is run. Channel 1 keeps its start values, so a test that needs both settled
    // must copy the state across.
    for (int n = 0; n < (int) (2.0 * rate); ++n)
        model.processSample (0, 0.0);
    return model;
}
} // namespace

TEST (WahCircuitModel, SupplyColumnMatchesTheStatedOperatingValues)
{
    Model model;
    model.prepare (96000.0);
    setPedal (model, 0.5);
    const auto& m = model.getStateSpace();
    // Column 1 of H holds the port voltages the supply causes on its own, with the states and
    // transistor currents at zero.
    const double expectedH[] = { 7.04295, 7.04296, 5.30126, 9.0 };
    for (int port = 0; port < 4; ++port)
        EXPECT_NEAR (m.H (port, 1), expectedH[port], 1.0e-5) << port;
    EXPECT_NEAR (m.E (0, 0), 1.57275e-7, 1.0e-11);
    EXPECT_NEAR (m.E (0, 1), 7.04138, 1.0e-5);
}

TEST (WahCircuitModel, PotUpdateEqualsADirectSolveOfTheWholeSystem)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> pedal (0.1, 0.99);
    std::vector<std::pair<double, double>> cases { { 96000.0, 0.5 }, { 88200.0, 0.1 }, { 88200.0, 0.99 } };
    for (int i = 0; i < 6; ++i)
        cases.emplace_back (i % 2 == 0 ? 96000.0 : 88200.0, pedal (random));

    for (const auto& [rate, p] : cases)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, p = " << p);
        Model model;
        model.prepare (rate);
        // An update that built on the previous pot position, instead of on the prepared matrices,
        // would give a wrong result after this move.
        setPedal (model, 0.3); // a pot move before the one under test
        setPedal (model, p);
        const auto& m = model.getStateSpace();
        const auto d = directSolve (rate, (1.0 - p) * Model::potResistance, p * Model::potResistance);
        expectClose (m.A, d.A, "A");
        expectClose (m.B, d.B, "B");
        expectClose (m.C, d.C, "C");
        expectClose (m.D, d.D, "D");
        expectClose (m.E, d.E, "E");
        expectClose (m.F, d.F, "F");
        expectClose (m.G, d.G, "G");
        expectClose (m.H, d.H, "H");
        expectClose (m.K, d.K, "K");
    }
}

TEST (WahCircuitModel, ResonancePeakMovesMonotonicallyWithThePot)
{
    constexpr double rate = 88200.0;
    const auto settled = settledModel (rate);

    // A stepped sine sweep, 1/12 octave apart, of a small input that keeps the circuit linear.
    std::vector<double> frequencies;
    // 250 Hz to just under 6 kHz in these steps gives 56 frequencies.
    for (double f = 250.0; f < 6000.0; f *= std::pow (2.0, 1.0 / 12.0))
        frequencies.push_back (f);

    std::vector<double> peaks;
    for (const auto p : { 0.1, 0.3, 0.5, 0.7, 0.9, 0.99 })
    {
        double bestGain = 0.0, bestFreq = 0.0;
        for (const auto f : frequencies)
        {
            // Each run starts from a copy of the settled model, so the two seconds of settling are
            // paid once rather than for each of the 336 runs.
            auto model = settled;
            setPedal (model, p);
            std::vector<double> out (4096);
            for (int n = 0; n < (int) out.size(); ++n)
                out[(size_t) n] = model.processSample (0, 0.01 * std::sin (2.0 * pi * f * n / rate));
            // The first half is dropped as the transient from the pedal jump and the sine's start.
            // The remaining 2048 samples hold almost six cycles at 250 Hz.
            std::vector<float> tail (out.begin() + 2048, out.end());
            const auto fit = ferrox::test::fitSine (tail.data(), (int) tail.size(), f / rate);
            if (fit.amplitude > bestGain)
            {
                bestGain = fit.amplitude;
                bestFreq = f;
            }
        }
        peaks.push_back (bestFreq);
        // bestGain is an output amplitude. The input amplitude is 0.01, so anything above that is
        // gain.
        EXPECT_GT (bestGain, 0.01) << "a resonant peak with gain at p = " << p;
    }

    // Equal neighbours fail too, so each pedal step must move the peak by at least one sweep
    // frequency.
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LT (peaks[i - 1], peaks[i]) << "p index " << i;
    EXPECT_GT (peaks.back() / peaks.front(), 2.0) << "the sweep spans more than an octave";
}

TEST (WahCircuitModel, ChannelsKeepTheirOwnStateAndRecoverFromNonFiniteInput)
{
    // Settling ran channel 0 alone, which is what lets the checks below tell the channels apart.
    auto model = settledModel (96000.0);
    const auto rest = model.getState (0);

    // Channel 1 starts from its start values while channel 0 sits at the operating point.
    EXPECT_TRUE (model.getState (1).isZero());
    EXPECT_FALSE (rest.isZero());

    EXPECT_EQ (model.processSample (0, std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_TRUE (model.getState (0).isZero()) << "back to the start values";
    EXPECT_EQ (model.getPortVoltages (0), Model::startPortVoltages());

    EXPECT_EQ (model.processSample (1, 1.0e30), 0.0) << "a hot input overflows the transistor law";

    // Hot noise throws the Newton solve off now and then; the channel starts again instead of running away.
    auto hot = settledModel (88200.0);
    juce::Random random (3);
    for (int n = 0; n < 20000; ++n)
    {
        const auto y = hot.processSample (0, 10.0 * (2.0 * random.nextDouble() - 1.0));
        // The comparison is false for NaN, so this catches a non-finite output as well as one
        // above the limit.
        ASSERT_LE (std::abs (y), Model::maxOutputVoltage) << n;
    }
    // Channel 0 follows on from the hot noise, while channel 1 runs here for the first time.
    for (int n = 0; n < 1000; ++n)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (std::isfinite (model.processSample (ch, 0.1 * std::sin (0.05 * n))));
}

TEST (WahCircuitModel, PreparesPotMovesAndSamplesAllocateNothing)
{
    Model model;
    EXPECT_EQ (ferrox::test::countAllocations ([&] { model.prepare (96000.0); }), 0) << "fixed-size storage, the 15 x 15 LU included";
    const auto allocations = ferrox::test::countAllocations ([&]
                                                             {
                                                                 for (int n = 0; n < 256; ++n)
                                                                 {
                                                                     // The pot moves eight times, from p = 0.1 to 0.772,
                                                                     // so the count covers matrix updates between samples
                                                                     // as well as the samples of both channels.
                                                                     if (n % 32 == 0)
                                                                         setPedal (model, 0.1 + 0.003 * n);
                                                                     model.processSample (n % 2, 0.2 * std::sin (0.1 * n));
                                                                 }
                                                             });
    EXPECT_EQ (allocations, 0);
}

TEST (WahCircuitModel, SamplesFollowAConvergedSolveThroughAPedalSweep)
{
    // The same state-space step, solved by plain Newton on the Ebers-Moll laws
    // with std::exp and a full-pivoting LU to 1e-12 V: the sample step's
    // solve (its stopping rule, its exponentials, its elimination) may only
    // differ from it by what the 0.01 V stopping rule leaves.
    const auto currents = [] (const Model::PortVector& v, Model::PortVector& i, Model::PortMatrix& di)
    {
        constexpr double is = 2.03e-14, vt = 0.026, bf = 1430.0, br = 4.0;
        di.setZero();
        // Ports 0 and 1 belong to one transistor, ports 2 and 3 to the other. The derivative
        // matrix has entries only within each pair, since the transistors affect each other only
        // through K.
        for (int a = 0; a < 4; a += 2)
        {
            // With vt at 0.026 V, about 0.06 V more multiplies an exponential by ten, so small
            // voltage errors turn into large current errors.
            const auto xf = std::exp ((v (a + 1) - v (a)) / vt);
            const auto xr = std::exp (-v (a) / vt);
            i (a) = is * ((xf - 1.0) / bf + (xr - 1.0) / br);
            i (a + 1) = -is * ((1.0 + 1.0 / bf) * (xf - 1.0) - (xr - 1.0));
            di (a, a) = -is / vt * (xf / bf + xr / br);
            di (a, a + 1) = is / vt * xf / bf;
            di (a + 1, a) = is / vt * ((1.0 + 1.0 / bf) * xf - xr);
            di (a + 1, a + 1) = -is / vt * (1.0 + 1.0 / bf) * xf;
        }
    };

    struct Case
    {
        double rate, peak, tolerance;
    };
    for (const auto c : { Case { 96000.0, 0.3, 1.0e-4 }, Case { 192000.0, 0.3, 1.0e-4 }, Case { 96000.0, 1.5, 2.0e-3 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, input peak " << c.peak << " V");
        auto model = settledModel (c.rate);
        // The reference takes over the settled state once and then carries its own x and v. It is
        // never brought back in line with the model, so errors that build up will show.
        Model::StateVector x = model.getState (0);
        Model::PortVector v = model.getPortVoltages (0);

        double worst = 0.0, loudest = 0.0;
        for (int n = 0; n < (int) c.rate; ++n)
        {
            // The pedal swings between 0.1 and 0.99 one and a half times a second, and the
            // matrices change every 32 samples.
            if (n % 32 == 0)
                setPedal (model, 0.1 + 0.89 * (0.5 - 0.5 * std::cos (2.0 * pi * 1.5 * n / c.rate)));

            // Plucked harmonics of 110 Hz, twice a second.
            const auto t = n / c.rate;
            double vin = 0.0;
            for (int h = 1; h <= 6; ++h)
                vin += std::sin (2.0 * pi * 110.0 * h * t + h) / h;
            // The level falls to exp(-2), about 14 %, before the next pluck jumps it back up.
            vin *= 0.5 * c.peak * std::exp (-4.0 * std::fmod (t, 0.5));

            // The matrices come from the model itself after the pot move, so only the solve for
            // the port voltages is under test here.
            const auto& m = model.getStateSpace();
            const Eigen::Vector2d u { vin, 1.0 };
            // The part of the port voltages fixed by the states and inputs. The solution must
            // satisfy v = s + K * i(v).
            const Model::PortVector s = m.G * x + m.H * u;
            Model::PortVector i;
            Model::PortMatrix di;
            // v still holds the previous sample's solution, which is a close first guess.
            for (int iteration = 0; iteration < 50; ++iteration)
            {
                currents (v, i, di);
                const Model::PortVector step = (m.K * di - Model::PortMatrix::Identity()).fullPivLu().solve (s + m.K * i - v);
                v -= step;
                if (step.cwiseAbs().sum() <= 1.0e-12)
                    break;
            }
            // The loop evaluated the currents before its last step, so they are computed again at
            // the final v.
            currents (v, i, di);
            const auto expected = (m.D * x + m.E * u + m.F * i) (0);
            // The state moves on only after the output above has used the old one.
            x = m.A * x + m.B * u + m.C * i;

            worst = std::max (worst, std::abs (model.processSample (0, vin) - expected));
            loudest = std::max (loudest, std::abs (expected));
        }
        EXPECT_LT (worst, c.tolerance);
        // A nearly silent circuit would also keep the error small, so the reference must be shown
        // to play loud.
        EXPECT_GT (loudest, c.peak) << "the wah plays louder than its input";
    }
}

TEST (WahCircuitModel, APairOfChannelsRunsEachAsItWouldRunAlone)
{
    // Different signals, one hot enough to turn collector junctions on and
    // take the full elimination, so the lanes stop their Newton solves at
    // different iterations.
    constexpr int length = 4096;
    std::vector<float> quiet (length), hot (length);
    for (int n = 0; n < length; ++n)
    {
        quiet[(size_t) n] = 0.05f * (float) std::sin (0.03 * n);
        hot[(size_t) n] = 3.0f * (float) std::sin (0.011 * n + 1.0);
    }

    auto pair = settledModel (96000.0);
    // The settled state is copied to channel 1 before the model itself is duplicated, so both
    // models and both channels start from the same point.
    pair.copyChannelState (0, 1);
    auto alone = pair;

    // Processing works in place: the pair writes into these copies, and the single runs overwrite
    // quiet and hot. The checks at the end therefore compare outputs with outputs.
    auto left = quiet, right = hot;
    for (int start = 0; start < length; start += 32)
    {
        setPedal (pair, 0.1 + 0.8 * start / length);
        setPedal (alone, 0.1 + 0.8 * start / length);
        pair.processBlockPair (left.data() + start, right.data() + start, 32);
        alone.processBlock (0, quiet.data() + start, 32);
        alone.processBlock (1, hot.data() + start, 32);
    }
    // The samples must be bit-identical, so a lane that finishes its solve early must not be
    // changed while the other keeps iterating.
    EXPECT_EQ (left, quiet);
    EXPECT_EQ (right, hot);
    EXPECT_EQ (pair.getPortVoltages (1), alone.getPortVoltages (1));
}
