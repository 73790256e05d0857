/*
 * Compares the two switchable networks of a tone control with nodal solutions of the same
 * circuits. The port tables fix each network's topology; expectJunctionMatches checks the
 * scattering derived from the network description, and analogOutput supplies the magnitudes that
 * whole processors are measured against. Mode 0 selects "Stage 1" and mode 1 "Stage 4". The last
 * tests look at state instead of sound: which network and which channel a block touches, and how
 * the controls move.
 */
#include <gtest/gtest.h>
#include <random>

#include <thrum/processors/tone/TrumbleTone.h>

#include "ToneStackReference.h"

using namespace tone_test;
using ferrox::wdft::IncidentPort;
using ferrox::wdft::OutgoingPort;

namespace
{
// The two networks as drawn, node form: ground 0, I 1, X 2, Y 3 (, Z 4).
const std::array<std::pair<int, int>, 6> stage1Ports { { { 1, 0 }, { 3, 1 }, { 2, 1 }, { 3, 2 }, { 0, 3 }, { 0, 2 } } };
const std::array<std::pair<int, int>, 7> stage4Ports { { { 1, 0 }, { 4, 3 }, { 4, 2 }, { 2, 3 }, { 2, 1 }, { 3, 1 }, { 0, 4 } } };

// The order is treble, bass, mid, and the braced lists in the tests depend on it: { 0.0f, 1.0f,
// 0.0f } turns only the bass up.
struct Knobs
{
    float treble, bass, mid;
};

/**
    Output of the analog network for a 1 V input at w, each voltage with the
    sign the tree gives it (a series adaptor's port voltage is the negated sum
    of its children's): in "Stage 1" R2's and the bass branch's, which sum to
    the wiper's voltage to ground negated; in "Stage 4" R2's, the bass pot's
    and the mid pot's.
*/
Complex analogOutput (int mode, Knobs k, double w)
{
    // A pot at its 0 Ohm end as the limit through 1 micro-Ohm.
    const auto pot = [] (double r) { return std::max (r, 1.0e-6); };
    // Both modes share this 250 k pot. Its halves sum to 250 k at every setting, so the branch
    // never reaches 0 Ohm and neither half needs the limit.
    const double R1 = 250.0e3 * (1.0 - k.treble), R2 = 250.0e3 * k.treble;
    const auto trebleBranch = R1 + R2 + capacitor (330.0e-12, w);
    if (mode == 0)
    {
        // The bass pot keeps 1 % of its track: 5 k at 0 and 252.5 k at 0.5. It can therefore be
        // inverted in the next line without a limit, while the mid pot reaches 0 and needs one.
        const double bassPot = 500.0e3 * (0.01 + 0.99 * k.bass), midPot = pot (250.0e3 * k.mid);
        const auto bassParallel = 1.0 / (1.0 / bassPot + 1.0 / capacitor (1.0e-9, w));
        const auto bassBranch = bassParallel + 9.8e3;
        const auto midBranch = capacitor (10.0e-9, w) + midPot;
        const auto v = solvePortVoltages (3, { { 1, 0, 0.0 }, { 3, 1, trebleBranch }, { 2, 1, 150.0e3 }, { 3, 2, capacitor (100.0e-9, w) }, { 0, 3, bassBranch }, { 0, 2, midBranch } });
        return v[1] * R2 / trebleBranch + v[4];
    }

    const double bassPot = pot (1.0e6 * k.bass), midPot = pot (20.0e3 * k.mid);
    const auto v = solvePortVoltages (4, { { 1, 0, 0.0 }, { 4, 3, trebleBranch }, { 4, 2, 33.0e3 }, { 2, 3, capacitor (22.0e-9, w) }, { 2, 1, capacitor (22.0e-9, w) }, { 3, 1, bassPot }, { 0, 4, midPot } });
    return v[1] * R2 / trebleBranch + v[5] + v[6];
}

void setKnobs (BaseProcessor& proc, Knobs k, int mode)
{
    proc.getVTS().getParameter ("treble")->setValueNotifyingHost (k.treble);
    proc.getVTS().getParameter ("bass")->setValueNotifyingHost (k.bass);
    proc.getVTS().getParameter ("mid")->setValueNotifyingHost (k.mid);
    // The host value is normalised. With two choices, 0 selects the first and 1 the second, so the
    // mode index can be passed as it is.
    proc.getVTS().getParameter ("mode")->setValueNotifyingHost ((float) mode);
}

// Derives the scattering matrix from resistances, which may hold exact zeros, and compares it with
// the nodal reference built from limit, where those zeros are 1 micro-Ohm. limit is taken by value
// because its entry 0 is replaced by the up-port resistance that follows from the other ports.
template <typename Network>
void expectJunctionMatches (const Network& network, const Eigen::MatrixXd& incidence, const Eigen::VectorXd& resistances, Eigen::VectorXd limit)
{
    // The port count is the length of one row of the network's loop table. decay_t strips const
    // and the reference, which tuple_size does not accept.
    constexpr int numPorts = (int) std::tuple_size_v<std::decay_t<decltype (network.loops[0])>>;
    std::array<double, numPorts> R {};
    for (int k = 0; k < numPorts; ++k)
        R[(size_t) k] = resistances (k);

    ferrox::wdft::ScatteringMatrix<double, numPorts> S;
    // Port 0 is the port facing up. The call fills S and returns that port's resistance.
    const auto up = ferrox::wdft::deriveRtypeScattering (network, R, 0, S);
    limit (0) = upResistance (incidence, limit);
    ASSERT_TRUE (std::isfinite (up));
    EXPECT_NEAR (up, limit (0), 1.0e-6 * limit (0));

    const auto expected = wdf_test::referenceScattering (incidence, limit);
    for (int i = 0; i < numPorts; ++i)
        for (int j = 0; j < numPorts; ++j)
            EXPECT_NEAR (S.get (OutgoingPort { i }, IncidentPort { j }), expected (i, j), 1.0e-5) << "S (" << i << ", " << j << ")";
}
} // namespace

TEST (TrumbleTone, IdentityAndLayout)
{
    TrumbleTone proc;
    EXPECT_EQ (proc.getName(), "Trumble Tone");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff0e4b95u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xfff48239u);
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("mode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Stage 1", "Stage 4" }));
    EXPECT_EQ (mode->getIndex(), 0);
}

TEST (TrumbleTone, JunctionsMatchNodalAnalysisOnRandomResistancesAndAtZeroOhmLegs)
{
    const auto incidence1 = incidenceOf (3, stage1Ports);
    const auto incidence4 = incidenceOf (4, stage4Ports);
    std::mt19937 rng { 108 };
    // Exponents of ten, so the resistances spread evenly over decades from 100 Ohm to about 3.2
    // MOhm. The seed is fixed, so a failing trial can be repeated.
    std::uniform_real_distribution<double> decades { 2.0, 6.5 };
    for (int trial = 0; trial < 10; ++trial)
    {
        Eigen::VectorXd R (7);
        for (int k = 0; k < 7; ++k)
            R (k) = std::pow (10.0, decades (rng));
        // "Stage 1" has six ports and takes the first six values; "Stage 4" uses all seven.
        expectJunctionMatches (ferrox::tone::TrumbleTone1WDF::ImpedanceCalc::network, incidence1, R.head (6), R.head (6));
        expectJunctionMatches (ferrox::tone::TrumbleTone4WDF::ImpedanceCalc::network, incidence4, R, R);
    }

    // The pots' 0 Ohm ends, against the nodal limit through 1 micro-Ohm: the mid leg
    // of "Stage 1" (port 5); the bass and mid legs of "Stage 4" (ports 5, 6).
    Eigen::VectorXd R1 (6);
    R1 << 0.0, 250.0e3, 150.0e3, 16.6e3, 30.0e3, 0.0;
    Eigen::VectorXd limit1 = R1;
    limit1 (5) = 1.0e-6;
    expectJunctionMatches (ferrox::tone::TrumbleTone1WDF::ImpedanceCalc::network, incidence1, R1, limit1);

    for (const auto& zeroPorts : { std::vector<int> { 5 }, std::vector<int> { 6 }, std::vector<int> { 5, 6 } })
    {
        Eigen::VectorXd R4 (7);
        // Both pots stand at half, 500 k for bass and 10 k for mid, and 473 Ohm is 22 nF at 48
        // kHz: 1 / (2 x 48000 x 22 nF). The loop below then sets the chosen pots to 0 in R4 and to
        // 1 micro-Ohm in limit4.
        R4 << 0.0, 250.0e3, 33.0e3, 473.0, 473.0, 500.0e3, 10.0e3;
        Eigen::VectorXd limit4 = R4;
        for (auto k : zeroPorts)
        {
            R4 (k) = 0.0;
            limit4 (k) = 1.0e-6;
        }
        expectJunctionMatches (ferrox::tone::TrumbleTone4WDF::ImpedanceCalc::network, incidence4, R4, limit4);
    }
}

TEST (TrumbleTone, MagnitudeResponsesMatchTheAnalogNetworksAtWarpedFrequencies)
{
    // The junctions send up this sample's wave: both networks are the
    // bilinear images of the analog ones up to the treble end.
    const double fs = 96000.0;
    for (const auto mode : { 0, 1 })
        for (const auto knobs : { Knobs { 0.5f, 0.5f, 0.5f }, Knobs { 0.0f, 1.0f, 0.0f }, Knobs { 1.0f, 0.0f, 1.0f }, Knobs { 0.2f, 0.7f, 0.9f } })
        {
            // Each setting gets a new processor with its knobs set before preparing, so neither
            // old state nor a ramp enters the measurement.
            TrumbleTone proc;
            setKnobs (proc, knobs, mode);
            proc.prepareProcessing (fs, 4800);
            for (const auto f : { 40.0, 150.0, 500.0, 4000.0, 15000.0 })
            {
                const auto measured = measuredGain ([&] (float x) {
                    juce::AudioBuffer<float> one (1, 1);
                    one.setSample (0, 0, x);
                    proc.processAudio (one);
                    return one.getSample (0, 0); }, f, fs);
                const auto expected = std::abs (analogOutput (mode, knobs, warpedOmega (f, fs)));
                EXPECT_NEAR (toDecibels (measured), toDecibels (expected), 0.05)
                    << "mode " << mode << " treble " << knobs.treble << " bass " << knobs.bass << " mid " << knobs.mid << " at " << f << " Hz";
            }
        }
}

TEST (TrumbleTone, RampSetsTheControlsEverySampleAndModeSwitchKeepsTheIdleNetwork)
{
    TrumbleTone proc;
    proc.prepareProcessing (48000.0, 2400);
    juce::AudioBuffer<float> block (2, 1);
    block.clear();
    proc.processAudio (block);
    EXPECT_FLOAT_EQ (proc.getStage1 (0).treble.R2.wdf.R, 125.0e3f);

    // Treble 0.5 -> 1 ramps over 2400 samples: after n samples R2 = 250 k (0.5 + 0.5 n / 2400).
    proc.getVTS().getParameter ("treble")->setValueNotifyingHost (1.0f);
    int processed = 0;
    for (const auto n : { 1, 2, 3, 10 })
    {
        for (; processed < n; ++processed)
            proc.processAudio (block);
        // After 10 samples this is 250 k x (0.5 + 5 / 2400), about 125521 Ohm.
        EXPECT_NEAR (proc.getStage1 (0).treble.R2.wdf.R, 250.0e3 * (0.5 + 0.5 * n / 2400.0), 0.1) << n;
    }

    // Drive the "Stage 1" network, switch to "Stage 4": the idle network keeps its state and its controls.
    juce::AudioBuffer<float> tone (2, 480);
    for (int n = 0; n < 480; ++n)
        tone.setSample (0, n, std::sin (0.05f * (float) n));
    for (int n = 0; n < 480; ++n)
        tone.setSample (1, n, tone.getSample (0, n));
    proc.processAudio (tone);
    // The treble ramp is only 490 samples into its 2400 here, so the control is still moving. If
    // the next block fed the idle network, its resistance would change, and the exact comparisons
    // below would fail.
    const auto stage1State = proc.getStage1 (0).C3.wdf.a;
    const auto stage1Treble = proc.getStage1 (0).treble.R2.wdf.R;
    EXPECT_NE (stage1State, 0.0f);
    EXPECT_EQ (proc.getStage4 (0).C3.wdf.a, 0.0f);

    proc.getVTS().getParameter ("mode")->setValueNotifyingHost (1.0f);
    // tone now holds the output of the previous block, which serves as the input for "Stage 4".
    proc.processAudio (tone);
    EXPECT_EQ (proc.getStage1 (0).C3.wdf.a, stage1State);
    EXPECT_EQ (proc.getStage1 (0).treble.R2.wdf.R, stage1Treble);
    EXPECT_NE (proc.getStage4 (0).C3.wdf.a, 0.0f);
}

TEST (TrumbleTone, MonoBlockRunsOnlyTheFirstChannelsNetwork)
{
    TrumbleTone proc;
    proc.prepareProcessing (48000.0, 64);
    juce::AudioBuffer<float> mono (1, 64);
    for (int n = 0; n < 64; ++n)
        mono.setSample (0, n, std::sin (0.05f * (float) n));
    proc.processAudio (mono);
    // The mono signal must leave a trace in channel 0's network and none in channel 1's, which
    // still holds its initial zero.
    EXPECT_NE (proc.getStage1 (0).C3.wdf.a, 0.0f);
    EXPECT_EQ (proc.getStage1 (1).C3.wdf.a, 0.0f);
}
