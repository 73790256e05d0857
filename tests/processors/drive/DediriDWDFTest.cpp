/*
 * Tests a single triode stage, from the algebra of its junction up to its sound. The first tests
 * close the junction with ScriptedTriode and plain resistors, so that its scattering can be
 * compared with a nodal derivation. Next the neural triode is held against a reference network
 * with random weights. The last tests run a complete stage with the embedded weights, where
 * prepare comes first and a long silence must pass before a small signal can be judged.
 */
#include <gtest/gtest.h>

#include <thrum/neural/LayerListLoader.h>
#include <thrum/processors/drive/DediriD.h>
#include <thrum/processors/drive/DediriDWDF.h>

#include <BinaryData.h>

#include <dsp/WDFTestSupport.h>
#include <neural/ReferenceNetworks.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
using ferrox::drive::DediriDStage;
using ferrox::drive::DediriDTriodeNetwork;
using ferrox::wdft::IncidentPort;
using ferrox::wdft::OutgoingPort;

/** A closing element that reflects whatever the test sets. */
struct ScriptedTriode
{
    // Records what the junction sent and returns answer whatever came in, so a test controls the
    // triode's side completely. Set answer before the junction's compute runs.
    void compute (const std::array<double, 2>& incident, std::array<double, 2>& reflected)
    {
        received = incident;
        reflected = answer;
    }

    std::array<double, 2> answer {};
    std::array<double, 2> received {};
};

using Calc = ferrox::drive::DediriDWDF<double, ScriptedTriode>::ImpedanceCalc;
using Resistor = ferrox::wdft::ResistorT<double>;
using Junction = ferrox::wdft::RtypeAdaptorMultN<double, 2, Calc, ScriptedTriode, Resistor, Resistor, Resistor>;

/**
    The junction by nodal analysis: nodes grid, cathode, plate (ground
    removed); ports triode grid-cathode, triode plate-cathode, then the grid,
    cathode and plate networks, each from its node to ground.
*/
Eigen::MatrixXd nodalScattering (double Rt, double Rg, double Rk, double Rp)
{
    // Rows are the nodes, columns the five ports. A port has +1 at the node where it begins and -1
    // where it ends: the first column is the triode's grid-cathode port, while the last three hold
    // a single 1 because they end at ground.
    Eigen::MatrixXd incidence (3, 5);
    incidence << 1, 0, 1, 0, 0,
        -1, -1, 0, 1, 0,
        0, 1, 0, 0, 1;
    Eigen::VectorXd resistances (5);
    resistances << Rt, Rt, Rg, Rk, Rp;
    return wdf_test::referenceScattering (incidence, resistances);
}

TEST (DediriDWDF, ScatteringMatchesANodalDerivationOfTheJunction)
{
    std::mt19937 rng (30);
    // Draws the exponent of ten evenly, so the resistances spread from 0.1 ohm to 1 megohm with
    // small and large ones equally likely.
    std::uniform_real_distribution<double> logResistance (-1.0, 6.0);
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 96001.0, 192000.0 };

    for (int trial = 0; trial < 40; ++trial)
    {
        const auto Rg = std::pow (10.0, logResistance (rng));
        const auto Rk = std::pow (10.0, logResistance (rng));
        const auto Rp = std::pow (10.0, logResistance (rng));
        // Cycles through the six rates, so each occurs in at least six of the 40 trials; 96000 and
        // 96001 lie on either side of the change in the triode port's law.
        const auto fs = rates[(size_t) trial % std::size (rates)];

        Resistor grid { Rg }, cathode { Rk }, plate { Rp };
        ScriptedTriode triode;
        Junction junction { triode, grid, cathode, plate };
        // The triode ports' resistance depends on the rate, so the rate is set before the
        // impedances are calculated.
        junction.setSampleRate (fs);
        junction.calcImpedance();

        // The reference takes this resistance from the stage's own function, so the test judges
        // the matrix alone; the resistance law has a test of its own.
        const auto rt = ferrox::drive::DediriDWDF<double, ScriptedTriode>::triodePortResistance (fs);
        const auto S = nodalScattering (rt, Rg, Rk, Rp);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
            {
                SCOPED_TRACE (testing::Message() << "trial " << trial << ", S(" << i << ", " << j << ")");
                const auto coefficient = junction.get (OutgoingPort { i }, IncidentPort { j });
                if (i < 2 && j < 2)
                    EXPECT_EQ (coefficient, 0.0) << "the triode stands for its own reflection";
                else
                    EXPECT_NEAR (coefficient, S (i, j), 1.0e-9 * (1.0 + std::abs (S (i, j))));
            }
    }
}

TEST (DediriDWDF, WavesToTheTriodeComeFromTheNetworksAlone)
{
    // Resistors reflect nothing: whatever the triode answers, the waves sent
    // up stay zero and the networks receive exactly the triode's columns.
    Resistor grid { 10.0e3 }, cathode { 0.3 }, plate { 80.0e3 };
    ScriptedTriode triode;
    Junction junction { triode, grid, cathode, plate };
    junction.setSampleRate (48000.0);
    junction.calcImpedance();

    // The first two answers pick out one triode column each; the third mixes them with unequal
    // sizes and signs.
    for (const auto& answer : { std::array<double, 2> { 1.0, 0.0 }, std::array<double, 2> { 0.0, 1.0 }, std::array<double, 2> { -3.0, 250.0 } })
    {
        triode.answer = answer;
        junction.compute();
        EXPECT_EQ (triode.received[0], 0.0);
        EXPECT_EQ (triode.received[1], 0.0);

        const Resistor* ports[] = { &grid, &cathode, &plate };
        for (int k = 0; k < 3; ++k)
        {
            // Ports 0 and 1 are the triode's, so network k sits at port 2 + k. For the answer (-3,
            // 250) the grid network should receive -3 S(2, 0) + 250 S(2, 1).
            const auto expected = junction.get (OutgoingPort { 2 + k }, IncidentPort { 0 }) * answer[0]
                                  + junction.get (OutgoingPort { 2 + k }, IncidentPort { 1 }) * answer[1];
            EXPECT_NEAR (ports[k]->wdf.a, expected, 1.0e-12 * (1.0 + std::abs (expected))) << "port " << k;
        }
    }
}

TEST (DediriDWDF, TriodePortResistanceFollowsItsLawOverTheRate)
{
    using Stage = ferrox::drive::DediriDWDF<float, ScriptedTriode>;
    // At 96 kHz the result is 1000 whatever the exponent. At half that rate 1000 / 0.5^0.2 is
    // about 1148.7, and at twice the rate 1000 / 2^0.29 is about 817.9.
    const auto law = [] (double fs, double exponent) { return 1000.0 / std::pow (fs / 96000.0, exponent); };

    EXPECT_EQ (Stage::triodePortResistance (96000.0f), 1000.0f);
    EXPECT_NEAR (Stage::triodePortResistance (48000.0f), law (48000.0, 0.2), 1.0e-3);
    EXPECT_NEAR (Stage::triodePortResistance (48000.0f), 1148.7, 0.05);
    EXPECT_NEAR (Stage::triodePortResistance (192000.0f), law (192000.0, 0.29), 1.0e-3);
    EXPECT_NEAR (Stage::triodePortResistance (192000.0f), 817.9, 0.05);

    // Just above the model rate the exponent is already the upper one.
    const auto above = (double) Stage::triodePortResistance (96001.0f);
    // Here the exponents 0.29 and 0.2 give about 999.99698 and 999.99792. They lie 9.4e-4 apart,
    // well over the spacing of floats near 1000, about 6.1e-5, so the two checks can tell them
    // apart.
    EXPECT_NEAR (above, law (96001.0, 0.29), 1.0e-4);
    EXPECT_GT (std::abs (above - law (96001.0, 0.2)), 5.0e-4);
}

TEST (DediriDWDF, NetworkPortResistancesAtConstruction)
{
    auto network = std::make_unique<DediriDTriodeNetwork>();
    auto stage = std::make_unique<DediriDStage> (*network);
    const auto resistances = stage->getJunction().getPortResistances();
    EXPECT_NEAR (resistances[0], 10860.08f, 0.05f);
    EXPECT_NEAR (resistances[1], 0.22159846f, 1.0e-6f);
    EXPECT_NEAR (resistances[2], 84239.99f, 0.05f);
}

//==============================================================================
namespace nt = ferrox::neural::test;

/** Six dense layers of distinct random weights, as a layer-list document and as the reference. */
struct RandomTriodeNetwork
{
    // Each layer is drawn once, kept in dense and written from there into the document, so run and
    // a network loaded from the document use the same weights.
    explicit RandomTriodeNetwork (unsigned seed)
    {
        nt::WeightSource source (seed);
        const std::pair<size_t, size_t> sizes[] = { { 2, 8 }, { 8, 8 }, { 8, 8 }, { 8, 8 }, { 8, 8 }, { 8, 2 } };
        document = { { "in_shape", { nullptr, 2 } } };
        auto& layers = document["layers"];
        // A weightless "unknown" entry comes first, as in the embedded file, so loading goes
        // through the same handling of the placeholder.
        layers.push_back ({ { "type", "unknown" }, { "activation", "" }, { "shape", { { nullptr, 2 } } }, { "weights", nlohmann::json::array() } });
        for (size_t l = 0; l < std::size (sizes); ++l)
        {
            dense.push_back (nt::ReferenceDense::random (sizes[l].first, sizes[l].second, source, 0.8));
            const auto last = l + 1 == std::size (sizes);
            layers.push_back ({ { "type", "dense" },
                                { "activation", last ? "" : "elu" },
                                { "shape", { nullptr, (int) sizes[l].second } },
                                { "weights", { dense.back().kernel, dense.back().bias } } });
        }
    }

    nt::Vector run (nt::Vector x) const
    {
        for (size_t l = 0; l < dense.size(); ++l)
        {
            x = dense[l].run (x);
            // The last layer's output stays linear, matching the empty activation in the document.
            if (l + 1 < dense.size())
                for (auto& v : x)
                    v = nt::referenceElu (v);
        }
        return x;
    }

    nlohmann::json document;
    std::vector<nt::ReferenceDense> dense;
};

TEST (DediriDWDF, NeuralTriodeIsTheSixDenseLayersWithTheirElu)
{
    for (const unsigned seed : { 1u, 2u })
    {
        const RandomTriodeNetwork reference (seed);
        auto network = std::make_unique<DediriDTriodeNetwork>();
        ASSERT_TRUE (DediriD::loadTriodeNetwork (reference.document, *network));

        ferrox::drive::NeuralTriodeModel<float, DediriDTriodeNetwork> triode (*network);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> wave (-3.0, 3.0);
        for (int n = 0; n < 50; ++n)
        {
            const std::array<float, 2> incident { (float) wave (rng), (float) wave (rng) };
            std::array<float, 2> reflected {};
            triode.compute (incident, reflected);

            // The reference receives the waves after their rounding to float, so the tolerance
            // only has to cover the arithmetic inside the network.
            const auto expected = reference.run ({ incident[0], incident[1] });
            EXPECT_NEAR (reflected[0], expected[0], 1.0e-4 * (1.0 + std::abs (expected[0])));
            EXPECT_NEAR (reflected[1], expected[1], 1.0e-4 * (1.0 + std::abs (expected[1])));
        }
    }
}

//==============================================================================
/** A stage with the embedded triode network. */
struct EmbeddedStage
{
    EmbeddedStage()
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("junior_1_stage_json", size);
        DediriD::loadTriodeNetwork (nlohmann::json::parse (data, data + size), *network);
    }

    // Declared before the stage, whose initialiser dereferences it; members are destroyed in
    // reverse order, so the network also outlives the stage.
    std::unique_ptr<DediriDTriodeNetwork> network = std::make_unique<DediriDTriodeNetwork>();
    std::unique_ptr<DediriDStage> stage = std::make_unique<DediriDStage> (*network);
};

TEST (DediriDWDF, SilenceAfterPrepareIsATransientThatDecaysToZero)
{
    EmbeddedStage s;
    s.stage->prepare (48000.0f);

    // The peaks cover the first and the last 100 ms of a three-second run. A lone stage shows its
    // charging after prepare, unlike the whole processor, which warms up beforehand.
    float earlyPeak = 0.0f, latePeak = 0.0f;
    for (int n = 0; n < 3 * 48000; ++n)
    {
        const auto y = s.stage->processSample (0.0f);
        ASSERT_TRUE (std::isfinite (y)) << n;
        if (n < 4800)
            earlyPeak = std::max (earlyPeak, std::abs (y));
        if (n >= 3 * 48000 - 4800)
            latePeak = std::max (latePeak, std::abs (y));
    }
    EXPECT_GT (earlyPeak, 1.0f) << "the coupling capacitor charges from the supply";
    EXPECT_LT (latePeak, 1.0e-3f) << "and blocks its direct voltage once charged";
}

TEST (DediriDWDF, AStageAmplifiesAndInverts)
{
    EmbeddedStage s;
    s.stage->prepare (48000.0f);
    // Lets the coupling capacitor charge first, as its transient, which peaks above 1, would swamp
    // a tone of amplitude 0.01.
    for (int n = 0; n < 3 * 48000; ++n)
        s.stage->processSample (0.0f);

    // A small 1 kHz tone: a clear gain, in opposite phase.
    double correlation = 0.0, inEnergy = 0.0, outEnergy = 0.0;
    for (int n = 0; n < 4800; ++n)
    {
        const auto x = 0.01 * std::sin (2.0 * wdf_test::pi * 1000.0 * n / 48000.0);
        const auto y = (double) s.stage->processSample ((float) x);
        correlation += x * y;
        inEnergy += x * x;
        outEnergy += y * y;
    }
    EXPECT_LT (correlation, 0.0);
    // The root of the energy ratio, taken over 100 whole periods, is the RMS gain, so the limit of
    // 2 asks for about 6 dB.
    EXPECT_GT (std::sqrt (outEnergy / inEnergy), 2.0);
}
} // namespace
