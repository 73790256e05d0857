/*
 * Compares a wave digital tone stack with the same circuit solved by nodal analysis. The port
 * table and analogOutput describe the analog circuit independently of the processor, and the tests
 * hold resistances, scattering entries, impulse samples and gains against them or against worked
 * numbers. Where a circuit is prepared, setParams comes after prepare. Processor tests set the
 * knobs before prepareProcessing so that measuring starts at the final setting, except where the
 * ramp itself is measured.
 */
#include <gtest/gtest.h>
#include <random>

#include <thrum/processors/tone/TrainerTone.h>

#include "ToneStackReference.h"

using namespace tone_test;
using Circuit = ferrox::tone::TraynorToneWDF;
using ferrox::wdft::IncidentPort;
using ferrox::wdft::OutgoingPort;

namespace
{
// The stack as drawn: ground 0, In 1, B 2, M 3, X 4; port k from its first node to its second.
const std::array<std::pair<int, int>, 7> stackPorts { { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 0, 3 }, { 4, 3 }, { 4, 1 }, { 4, 2 } } };

// Knob positions from 0 to 1. The braced lists in the tests rely on the order bass, middle,
// treble, so { 0.0f, 0.3f, 0.8f } means bass fully down and treble at 0.8.
struct Knobs
{
    float bass, middle, treble;
};

/** A pot at its 0 Ohm end, as the nodal limit through 1 micro-Ohm. */
double leg (double r) { return std::max (r, 1.0e-6); }

/**
    The analog stack's output for a 1 V input at w: the voltages of the lower
    treble leg, the bass leg and the middle leg summed, which is the wiper's
    voltage to ground negated.
*/
Complex analogOutput (Knobs k, double w)
{
    const auto upper = leg (250.0e3 * (1.0 - k.treble)), lower = leg (250.0e3 * k.treble);
    // The bass pot follows the fourth power of its knob: 0.5 gives 1 M x 0.0625 = 62.5 k. The
    // middle pot is linear, so 0.5 gives 12.5 k.
    const auto bassLeg = leg (1.0e6 * std::pow ((double) k.bass, 4.0)), middleLeg = leg (25.0e3 * k.middle);
    const auto trebleChain = capacitor (270.0e-12, w) + upper + lower;
    // The entries repeat stackPorts in the same order, so v[k] belongs to port k. Port 0 has no
    // impedance and acts as the 1 V source.
    const auto v = solvePortVoltages (4, { { 1, 0, 0.0 }, { 2, 1, trebleChain }, { 3, 2, bassLeg }, { 0, 3, middleLeg }, { 4, 3, capacitor (47.0e-9, w) }, { 4, 1, 100.0e3 }, { 4, 2, capacitor (100.0e-9, w) } });
    // With these port directions -v[3] is V(M) and -v[2] is V(B) - V(M), so together they give
    // V(B). The last term is the lower leg's share of the treble chain's voltage.
    const auto wiper = -v[3] - v[2] - v[1] * lower / trebleChain; // V(B) less the drop across the lower leg
    return -wiper;
}

/** The up-port resistance in closed form, from the down ports' resistances a to f. */
double closedFormUpResistance (double a, double b, double c, double d, double e, double f)
{
    // No leg is ever a divisor by itself, so single legs may be exactly 0 Ohm. With b = c = 0 the
    // quotient reduces to a in parallel with e + d f / (d + f).
    const auto A0 = (a + b + d + e) * f + (b + d) * e + a * b + a * d;
    const auto A1 = ((a + b + c) * e + (a + b) * c + (a + b + c) * d) * f + (a * b + b * c + (a + b + c) * d) * e + a * b * c + (a * b + a * c) * d;
    return A1 / A0;
}

void setKnobs (BaseProcessor& proc, Knobs k)
{
    proc.getVTS().getParameter ("bass")->setValueNotifyingHost (k.bass);
    proc.getVTS().getParameter ("middle")->setValueNotifyingHost (k.middle);
    proc.getVTS().getParameter ("treble")->setValueNotifyingHost (k.treble);
}

/** A processor prepared at fs with its knobs already there (no ramp). */
std::unique_ptr<TrainerTone> preparedAt (Knobs k, double fs, int blockSize)
{
    auto proc = std::make_unique<TrainerTone>();
    setKnobs (*proc, k);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

// Runs a one-sample block. The processor keeps its filter state and its ramps between calls, so a
// loop over this function is one continuous mono signal.
float processOne (TrainerTone& proc, float x)
{
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, x);
    proc.processAudio (one);
    return one.getSample (0, 0);
}
} // namespace

TEST (TrainerTone, IdentityAndLayout)
{
    TrainerTone proc;
    EXPECT_EQ (proc.getName(), "Trainer Tone");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffdeb887u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffb80000u);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the tone stack circuit from the Traynor Reverbmaster YRM1.");
    for (const auto* id : { "bass", "middle", "treble" })
    {
        auto* param = proc.getVTS().getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_FLOAT_EQ (param->getValue(), 0.5f) << id;
    }
}

TEST (TrainerTone, PotentiometerLawsSetTheLegs)
{
    struct Row
    {
        Knobs knobs;
        float upper, lower, bass, middle;
    };
    // Bass 0.25 gives 1 M x 0.25^4 = 3906.25 Ohm and bass 0.75 gives 316406.25 Ohm. The second and
    // third rows put the treble wiper at its two ends, where one leg is expected at 0 Ohm.
    for (const auto& row : { Row { { 0.5f, 0.5f, 0.5f }, 125.0e3f, 125.0e3f, 62.5e3f, 12.5e3f },
                             Row { { 0.25f, 0.0f, 0.0f }, 250.0e3f, 0.0f, 3906.25f, 0.0f },
                             Row { { 0.75f, 1.0f, 1.0f }, 0.0f, 250.0e3f, 316406.25f, 25.0e3f } })
    {
        Circuit circuit;
        circuit.setParams (row.knobs.bass, row.knobs.middle, row.knobs.treble);
        EXPECT_FLOAT_EQ (circuit.trebleUpper.wdf.R, row.upper);
        EXPECT_FLOAT_EQ (circuit.trebleLower.wdf.R, row.lower);
        EXPECT_FLOAT_EQ (circuit.bassLeg.wdf.R, row.bass);
        EXPECT_FLOAT_EQ (circuit.middleLeg.wdf.R, row.middle);
    }
}

TEST (TrainerTone, JunctionMatchesNodalAnalysisIncludingTheZeroOhmLegs)
{
    const auto incidence = incidenceOf (4, stackPorts);
    std::mt19937 rng { 116 };
    std::uniform_real_distribution<float> knob { 0.0f, 1.0f };

    std::vector<Knobs> settings { { 0.5f, 0.5f, 0.5f }, { 0.0f, 0.7f, 0.3f }, { 0.6f, 0.0f, 0.8f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f } };
    for (int trial = 0; trial < 6; ++trial)
        settings.push_back ({ knob (rng), knob (rng), knob (rng) });

    for (const auto fs : { 44100.0f, 96000.0f })
        for (const auto k : settings)
        {
            Circuit circuit;
            circuit.prepare (fs);
            circuit.setParams (k.bass, k.middle, k.treble);

            const auto R = circuit.rtype.getPortResistances();
            Eigen::VectorXd limit (7);
            // The down ports' resistances come from the circuit itself, so the reference already
            // includes the discretised capacitors. Port 0 is left out because its resistance
            // follows from the other six.
            for (int p = 1; p < 7; ++p)
                limit (p) = leg ((double) R[(size_t) p]);
            limit (0) = upResistance (incidence, limit);

            const auto up = (double) circuit.rtype.wdf.R;
            ASSERT_TRUE (std::isfinite (up));
            EXPECT_NEAR (up, limit (0), 1.0e-5 * limit (0)) << k.bass << " " << k.middle << " " << k.treble;
            EXPECT_NEAR (closedFormUpResistance (R[1], R[2], R[3], R[4], R[5], R[6]), limit (0), 1.0e-5 * limit (0));

            const auto expected = wdf_test::referenceScattering (incidence, limit);
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j)
                    EXPECT_NEAR (circuit.rtype.S.get (OutgoingPort { i }, IncidentPort { j }), expected (i, j), 2.0e-5)
                        << "S (" << i << ", " << j << ") at bass " << k.bass << " middle " << k.middle << " treble " << k.treble;
        }

    // Bass and middle at 0: the treble chain in parallel with the slope resistor, plus the two capacitors in parallel.
    for (const auto treble : { 0.0f, 0.4f, 1.0f })
    {
        Circuit circuit;
        circuit.prepare (48000.0f);
        circuit.setParams (0.0f, 0.0f, treble);
        // At 48 kHz a capacitor is 1 / (2 fs C): 38580 Ohm for 270 pF, 221.6 for 47 nF and 104.2
        // for 100 nF. That makes 288580 Ohm for the treble chain and 100070.9 Ohm for the slope
        // path, in parallel 74304 Ohm. The treble knob only moves the wiper along the chain, so
        // all three settings agree.
        EXPECT_NEAR (circuit.rtype.wdf.R, 74304.4f, 0.5f) << treble;
    }
}

TEST (TrainerTone, FirstImpulseSampleIsInvertedAsTheCircuitIs)
{
    Circuit circuit;
    circuit.prepare (48000.0f);
    circuit.setParams (0.5f, 0.5f, 0.5f);
    EXPECT_NEAR (circuit.process (1.0f), -0.5162154f, 1.0e-5f);

    Circuit full;
    full.prepare (48000.0f);
    full.setParams (1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (full.process (1.0f), -0.9002364f, 1.0e-5f);

    auto proc = preparedAt ({ 0.5f, 0.5f, 0.5f }, 48000.0, 512);
    // The circuit's first sample times the make-up gain: 2.1768624 / 0.5162154 is about 4.217.
    EXPECT_NEAR (processOne (*proc, 1.0f), -2.1768624f, 2.0e-5f);
}

TEST (TrainerTone, ResponseMatchesTheAnalogStackAtWarpedFrequencies)
{
    // The junction sends up this sample's wave: the stack is the bilinear
    // image of the analog one up to the treble end.
    const double fs = 96000.0;
    for (const auto k : { Knobs { 0.5f, 0.5f, 0.5f }, Knobs { 1.0f, 1.0f, 1.0f }, Knobs { 0.0f, 0.3f, 0.8f }, Knobs { 0.8f, 0.0f, 0.2f } })
    {
        auto proc = preparedAt (k, fs, 4800);
        for (const auto f : { 40.0, 200.0, 800.0, 5000.0, 15000.0 })
        {
            const auto measured = measuredGain ([&] (float x) { return processOne (*proc, x); }, f, fs) / TrainerTone::makeUpGain;
            // The bilinear transform bends the frequency axis: at 96 kHz, a 15 kHz tone meets the
            // response the analog circuit has near 16.3 kHz.
            const auto expected = std::abs (analogOutput (k, warpedOmega (f, fs)));
            EXPECT_NEAR (toDecibels (measured), toDecibels (expected), 0.05) << "bass " << k.bass << " middle " << k.middle << " treble " << k.treble << " at " << f << " Hz";
        }
    }

    // Polarity against the reference: at 100 Hz the analog output is in phase
    // with the negated wiper, so the processor's phasor must agree in sign.
    auto proc = preparedAt ({ 0.5f, 0.5f, 0.5f }, fs, 4800);
    const int cycles = 10;
    // One cycle is 960 samples, so ten cycles fill 9600. The first 19200 samples, 20 whole cycles,
    // let the stack settle and are dropped. Whole cycles keep the phasors free of leakage.
    const auto period = (int) (fs / 100.0);
    std::vector<double> in ((size_t) (cycles * period)), out (in.size());
    for (int n = 0; n < (int) fs / 5 + (int) in.size(); ++n)
    {
        const auto x = (float) std::sin (2.0 * wdf_test::pi * 100.0 * n / fs);
        const auto y = processOne (*proc, x);
        if (n >= (int) fs / 5)
        {
            in[(size_t) (n - (int) fs / 5)] = x;
            out[(size_t) (n - (int) fs / 5)] = y;
        }
    }
    const auto measured = wdf_test::phasorOf (out, cycles) / wdf_test::phasorOf (in, cycles);
    const auto expected = analogOutput ({ 0.5f, 0.5f, 0.5f }, warpedOmega (100.0, fs)) * (double) TrainerTone::makeUpGain;
    // The complex difference also covers the phase: an inverted output would miss by twice the
    // expected magnitude, which a comparison of gains cannot show.
    EXPECT_LT (std::abs (measured - expected), 0.02 * std::abs (expected));
}

TEST (TrainerTone, AllKnobsAtZeroSilenceTheStackAndConstantInputDecays)
{
    auto silent = preparedAt ({ 0.0f, 0.0f, 0.0f }, 48000.0, 4800);
    juce::AudioBuffer<float> noise (2, 4800);
    juce::Random random { 116 };
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 4800; ++n)
            noise.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);
    // Bass and middle at 0 tie node B to ground, and treble at 0 puts the wiper on B, so the
    // output has no voltage left.
    silent->processAudio (noise);
    EXPECT_LT (noise.getMagnitude (0, 4800), 1.0e-6f);

    // Every path from the input passes a capacitor.
    auto proc = preparedAt ({ 0.5f, 0.5f, 0.5f }, 48000.0, 4800);
    juce::AudioBuffer<float> dc (1, 4800);
    for (int block = 0; block < 20; ++block)
    {
        // processAudio works in place, so the block is refilled each time. Twenty blocks of 4800
        // samples make 2 s of constant input.
        juce::FloatVectorOperations::fill (dc.getWritePointer (0), 1.0f, 4800);
        proc->processAudio (dc);
    }
    EXPECT_LT (std::abs (dc.getSample (0, 4799)), 1.0e-4f);
}

TEST (TrainerTone, RampSetsTheControlsEverySampleAndMonoRunsOnlyTheFirstCircuit)
{
    TrainerTone proc;
    proc.prepareProcessing (48000.0, 2400);
    juce::AudioBuffer<float> block (1, 1);
    block.clear();
    proc.processAudio (block);
    EXPECT_FLOAT_EQ (proc.getCircuit (0).middleLeg.wdf.R, 12.5e3f);

    // Middle 0.5 -> 1 ramps over 2400 samples: after n samples the leg is 25 k (0.5 + 0.5 n / 2400).
    proc.getVTS().getParameter ("middle")->setValueNotifyingHost (1.0f);
    int processed = 0;
    for (const auto n : { 1, 2, 3, 10 })
    {
        for (; processed < n; ++processed)
            proc.processAudio (block);
        // After 10 samples the leg is 25 k x (0.5 + 5 / 2400), about 12552 Ohm. processed carries
        // over between the rows, so 10 blocks run in total.
        EXPECT_NEAR (proc.getCircuit (0).middleLeg.wdf.R, 25.0e3 * (0.5 + 0.5 * n / 2400.0), 0.01) << n;
    }
    // A newly built circuit has this leg at 25 k, while the default knob gives 12.5 k, so the
    // value shows that the mono blocks never reached the second circuit.
    EXPECT_FLOAT_EQ (proc.getCircuit (1).middleLeg.wdf.R, 25.0e3f); // untouched since construction

    juce::AudioBuffer<float> mono (1, 64);
    for (int n = 0; n < 64; ++n)
        mono.setSample (0, n, std::sin (0.05f * (float) n));
    proc.processAudio (mono);
    EXPECT_NE (proc.getCircuit (0).c100n.wdf.a, 0.0f);
    EXPECT_EQ (proc.getCircuit (1).c100n.wdf.a, 0.0f);
}
