/*
 * Checks the bass tone stack against circuit theory worked out separately from the processor. The
 * knob laws are restated in valuesFor, analogOutput solves the stack at one frequency from those
 * values, and the tests compare them with resistances read from the running circuit and with gains
 * measured on sines. The junction matrix is compared with a reference built from the port list.
 * Knob values reach the circuit during processing, so the tests run at least one sample before
 * reading it.
 */
#include <gtest/gtest.h>
#include <random>

#include <thrum/processors/tone/KiwiBassTone.h>

#include "ToneStackReference.h"

using namespace tone_test;
using Circuit = ferrox::tone::JansenBassToneWDF;

namespace
{
// The stack as drawn: nodes in 1, out 2, a 3, b 4; port k from first to second node.
const std::array<std::pair<int, int>, 8> stackPorts { { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 2, 3 }, { 4, 3 }, { 2, 4 }, { 0, 4 }, { 0, 2 } } };

// Normalised positions from 0 to 1, used both as parameter values and as input to the laws in
// valuesFor.
struct KnobSetting
{
    float bass;
    float treble;
};

/** The component values the knob laws give. */
struct StackValues
{
    double bassPot, upper, lower, trebleCap;
};

// At bass 0.5 and treble 0.5, p is about 0.122 and q about 0.279. That gives a bass pot of about
// 30.6 k, treble sections of 97.6 k and 252.4 k, and a capacitor of 0.94 nF.
StackValues valuesFor (KnobSetting knobs)
{
    const auto p = std::pow ((double) knobs.bass, 3.03);
    // The clamp keeps q and 1 - q at 0.01 or more, so neither treble section reaches zero;
    // together they make up 350 k.
    const auto q = std::clamp (std::pow (1.0 - (double) knobs.treble, 1.842), 0.01, 0.99);
    // Below p = 0.01, which is bass under about 0.22, the pot stays at 2.5 k. This equals 250 k
    // times 0.01, so the law has no jump there.
    return { p < 0.01 ? 2500.0 : 250.0e3 * std::min (p, 0.99), 350.0e3 * q, 350.0e3 * (1.0 - q), 2.2e-10 + (1.0 - q) * 1.0e-9 };
}

/** Output of the analog stack for a 1 V input at angular frequency w: the port-7 voltage, inverted polarity included. */
Complex analogOutput (KnobSetting knobs, double w)
{
    const auto v = valuesFor (knobs);
    // The ports keep the order and direction of stackPorts. Port 0 has zero impedance as the
    // driving source, and parts in series share one port, so the joint between them needs no node.
    const auto portV = solvePortVoltages (4, { { 1, 0, 0.0 },
                                               { 2, 1, capacitor (v.trebleCap, w) + v.upper },
                                               { 3, 1, 100.0e3 },
                                               { 2, 3, capacitor (100.0e-9, w) },
                                               { 4, 3, capacitor (68.0e-9, w) },
                                               { 2, 4, v.bassPot },
                                               { 0, 4, 6.8e3 },
                                               { 0, 2, v.lower + capacitor (3.3e-9, w) } });
    // Port 7 runs from ground to the output node, which is where the minus sign comes from.
    return portV[7];
}

void setKnobs (BaseProcessor& proc, KnobSetting knobs)
{
    proc.getVTS().getParameter ("bass")->setValueNotifyingHost (knobs.bass);
    proc.getVTS().getParameter ("treble")->setValueNotifyingHost (knobs.treble);
}

/** A processor prepared at fs with its knobs already at the setting (no ramp). */
std::unique_ptr<KiwiBassTone> preparedAt (KnobSetting knobs, double fs, int blockSize)
{
    auto proc = std::make_unique<KiwiBassTone>();
    setKnobs (*proc, knobs);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

// Runs one sample as a mono block of length 1. State carries over between calls, so repeated calls
// act as one continuous signal.
float runOne (KiwiBassTone& proc, float x)
{
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, x);
    proc.processAudio (one);
    return one.getSample (0, 0);
}
} // namespace

TEST (KiwiBassTone, IdentityAndDefaults)
{
    KiwiBassTone proc;
    EXPECT_EQ (proc.getName(), "Devi Vezo Zivu");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffd4d400u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xff21ffffu);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the tone stage from the Jansen Bassman 50.");
    EXPECT_EQ (proc.getVTS().getParameter ("bass")->getValue(), 0.0f);
    EXPECT_EQ (proc.getVTS().getParameter ("treble")->getValue(), 0.0f);
}

TEST (KiwiBassTone, JunctionMatchesNodalAnalysisOnRandomPortResistances)
{
    const auto incidence = incidenceOf (4, stackPorts);
    std::mt19937 rng { 101 };
    // Drawing the exponent spreads the resistances evenly over the decades from 100 ohm to 1 M.
    std::uniform_real_distribution<double> decades { 2.0, 6.0 };
    for (int trial = 0; trial < 10; ++trial)
    {
        Eigen::VectorXd R (8);
        std::array<double, 8> resistances {};
        for (int k = 0; k < 8; ++k)
            resistances[(size_t) k] = R (k) = std::pow (10.0, decades (rng));

        ferrox::wdft::ScatteringMatrix<double, 8> S;
        const auto up = ferrox::wdft::deriveRtypeScattering (Circuit::ImpedanceCalc::network, resistances, 0, S);
        // The resistance of port 0 follows from the other seven, so the random draw is replaced
        // before the reference matrix is built from R. With the draw left in, the reference would
        // describe a different junction.
        R (0) = upResistance (incidence, R);
        EXPECT_NEAR (up, R (0), 1.0e-9 * R (0));

        const auto expected = wdf_test::referenceScattering (incidence, R);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                EXPECT_NEAR (S.get (ferrox::wdft::OutgoingPort { i }, ferrox::wdft::IncidentPort { j }), expected (i, j), 1.0e-9);
    }
}

TEST (KiwiBassTone, KnobLawsAndUpPortResistanceAtFortyEightKilohertz)
{
    struct Case
    {
        KnobSetting knobs;
        double upResistance;
    };
    for (const auto& c : { Case { { 0.0f, 0.0f }, 83076.0 }, Case { { 0.5f, 0.5f }, 58873.0 }, Case { { 1.0f, 1.0f }, 17698.0 } })
    {
        auto proc = preparedAt (c.knobs, 48000.0, 64);
        // One silent sample makes the processor apply the knob values to the circuit.
        runOne (*proc, 0.0f);
        const auto& circuit = proc->getCircuit (0);
        const auto expected = valuesFor (c.knobs);
        SCOPED_TRACE (c.knobs.bass);
        EXPECT_NEAR (circuit.bassPot.wdf.R, expected.bassPot, 1.0e-3 * expected.bassPot);
        EXPECT_NEAR (circuit.upperTreble.wdf.R, expected.upper, 1.0e-3 * expected.upper);
        EXPECT_NEAR (circuit.lowerTreble.wdf.R, expected.lower, 1.0e-3 * expected.lower);
        // A capacitor under the trapezoidal rule has port resistance 1 / (2 fs C). At treble 0,
        // 230 pF at 48 kHz gives about 45.3 k.
        EXPECT_NEAR (circuit.trebleCap.wdf.R, 1.0 / (2.0 * 48000.0 * expected.trebleCap), 1.0e-3 / (2.0 * 48000.0 * expected.trebleCap));
        EXPECT_NEAR (circuit.rtype.wdf.R, c.upResistance, 0.5);
    }

    // The law's corners: bass 2.5 k to 247.5 k, treble sections 3.5 k / 346.5 k, capacitor 230 pF to 1.21 nF.
    EXPECT_DOUBLE_EQ (valuesFor ({ 1.0f, 0.0f }).bassPot, 247500.0);
    EXPECT_NEAR (valuesFor ({ 0.0f, 0.0f }).upper, 346500.0, 1.0e-6);
    EXPECT_NEAR (valuesFor ({ 0.0f, 1.0f }).trebleCap, 1.21e-9, 1.0e-18);
}

TEST (KiwiBassTone, MagnitudeResponseMatchesTheAnalogStackAtWarpedFrequencies)
{
    // The junction sends up this sample's wave, so the circuit is the
    // bilinear image of the stack at every frequency, the treble end included.
    const double fs = 96000.0;
    for (const auto knobs : { KnobSetting { 0.0f, 0.0f }, KnobSetting { 0.5f, 0.5f }, KnobSetting { 1.0f, 0.2f }, KnobSetting { 0.3f, 1.0f }, KnobSetting { 1.0f, 1.0f } })
    {
        auto proc = preparedAt (knobs, fs, 64);
        for (const auto f : { 40.0, 150.0, 500.0, 3000.0, 10000.0, 15000.0 })
        {
            const auto measured = measuredGain ([&] (float x) { return runOne (*proc, x); }, f, fs);
            // The bilinear transform bends the frequency axis: 15 kHz at a rate of 96 kHz
            // corresponds to about 16.3 kHz in the analog stack, so the reference is evaluated at
            // the warped frequency.
            const auto expected = KiwiBassTone::outputGain * std::abs (analogOutput (knobs, warpedOmega (f, fs)));
            EXPECT_NEAR (toDecibels (measured), toDecibels (expected), 0.05) << "bass " << knobs.bass << " treble " << knobs.treble << " at " << f << " Hz";
        }
    }
}

TEST (KiwiBassTone, RampingKnobIsAppliedEverySixteenSamples)
{
    // Treble 0 -> 1 ramps over 2400 samples at 48 kHz. After 1200 samples a
    // block of 16 last sets the controls at its first sample, a block of 17
    // at its sample 16.
    for (const auto [blockLength, rampIndex] : { std::pair { 16, 1200 }, std::pair { 17, 1216 } })
    {
        auto proc = preparedAt ({ 0.0f, 0.0f }, 48000.0, 1200);
        proc->getVTS().getParameter ("treble")->setValueNotifyingHost (1.0f);
        juce::AudioBuffer<float> block (2, 1200);
        block.clear();
        proc->processAudio (block);
        // The sample contents do not matter here, because the checks read resistances and not
        // audio.
        block.setSize (2, blockLength, false, false, true);
        proc->processAudio (block);

        // The ramp has already taken one step at its first sample, hence the + 1. Index 1200 gives
        // about 97.5 k and index 1216 about 95.1 k, far apart against a tolerance of 1 ohm.
        const auto t = (double) (rampIndex + 1) / 2400.0;
        const auto expected = 350.0e3 * std::pow (1.0 - t, 1.842);
        EXPECT_NEAR (proc->getCircuit (0).upperTreble.wdf.R, expected, 1.0) << blockLength;
        EXPECT_NEAR (proc->getCircuit (1).upperTreble.wdf.R, expected, 1.0) << blockLength;
    }
}

TEST (KiwiBassTone, MonoBlockRunsOnlyTheFirstCircuit)
{
    auto proc = preparedAt ({ 0.5f, 0.5f }, 48000.0, 64);
    juce::AudioBuffer<float> mono (1, 64);
    for (int n = 0; n < 64; ++n)
        mono.setSample (0, n, std::sin (0.05f * (float) n));
    proc->processAudio (mono);
    // The sine moves the first circuit's stored value away from zero, while the second must still
    // hold its exact starting zero.
    EXPECT_NE (proc->getCircuit (0).C3.wdf.a, 0.0f);
    EXPECT_EQ (proc->getCircuit (1).C3.wdf.a, 0.0f);
}
