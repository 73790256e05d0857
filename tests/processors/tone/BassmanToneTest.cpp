#include <gtest/gtest.h>
#include <random>

#include <thrum/processors/tone/BassmanTone.h>

#include "BridgeReference.h"
#include "ToneFilterTestSupport.h"

using namespace tone_test;
using namespace ferrox::test;
using ferrox::tone::BassmanToneStack;
using ferrox::wdft::IncidentPort;
using ferrox::wdft::OutgoingPort;

namespace {
// The bridge as the junction joins it: nodes A 1, B 2, C 3, D ground; (+ node,
// - node) per port.
const std::array<std::pair<int, int>, 6> bridgePorts { { { 1, 3 }, { 1, 0 }, { 0, 3 }, { 0, 2 }, { 3, 2 }, { 2, 1 } } };

struct Knobs
{
    float bass, mid, treble;
};

struct Components
{
    double R4 = 56.0e3, C1 = 250.0e-12, C2 = 20.0e-9, C3 = 20.0e-9;
};

/**
    The analog stack for a 1 V input at w: the treble wiper's voltage to
    ground, by modified nodal analysis of the circuit drawn with its ground
    and wiper as nodes of their own. Ground sits between the source (1 Ohm
    behind an ideal 1 V) and the mid pot's lower part; the treble pot's
    upper part joins C1 in one branch so that treble 1 leaves no empty
    resistor. Mid must stay below 1, where R_mid_2 would be a short.
*/
Complex analogOutput (Knobs k, const Components& c, double w)
{
    const auto p = BassmanToneStack::mapKnobs (k.treble, k.bass, k.mid);
    const double Rt1 = 250.0e3 * (1.0 - p.treble), Rt2 = 250.0e3 * p.treble;
    const double Rbass = 1.0e6 * p.bass, Rm1 = 96.0e3 * (1.0 - p.mid), Rm2 = 96.0e3 * p.mid;

    // Nodes: 0 ground, 1 input (C), 2 mid wiper (A), 3 B, 4 D, 5 treble wiper, 6 ideal source.
    enum { ground, input, midWiper, nodeB, nodeD, trebleWiper, ideal };
    const auto v = solvePortVoltages (6, { { ideal, ground, 0.0 },
                                           { ideal, input, 1.0 },
                                           { midWiper, ground, Rm2 },
                                           { nodeD, midWiper, Rbass + Rm1 },
                                           { input, trebleWiper, capacitor (c.C1, w) + Rt1 },
                                           { trebleWiper, nodeD, Rt2 },
                                           { nodeB, nodeD, capacitor (c.C2, w) },
                                           { nodeB, input, c.R4 },
                                           { midWiper, nodeB, capacitor (c.C3, w) } });
    return v[5] + v[3] + v[2];
}

std::unique_ptr<BassmanTone> makeTone (Knobs k, double fs, int blockSize = 480)
{
    auto proc = std::make_unique<BassmanTone>();
    setParameter (*proc, "bass", k.bass);
    setParameter (*proc, "mid", k.mid);
    setParameter (*proc, "treble", k.treble);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

double gainAt (BassmanTone& proc, double f, double fs)
{
    return measuredGain (
        [&] (float x) {
            juce::AudioBuffer<float> one (1, 1);
            one.setSample (0, 0, x);
            proc.processAudio (one);
            return one.getSample (0, 0);
        },
        f, fs);
}
} // namespace

TEST (BassmanTone, IdentityLayoutAndNetlist)
{
    BassmanTone proc;
    EXPECT_EQ (proc.getName(), "Bassman Tone");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff228b22u);
    EXPECT_EQ (proc.getUIOptions().powerColour, juce::Colours::yellow.brighter (0.4f));
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the Fender Bassman tone stack.");

    struct Param
    {
        const char* id;
        const char* name;
        float defaultValue;
    };
    for (const auto& [id, name, defaultValue] : { Param { "bass", "Bass", 1.0f }, Param { "mid", "Tilt", 0.0f }, Param { "treble", "Treble", 0.0f } })
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter (id));
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getName (64), name);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), defaultValue) << id;
    }

    struct Quantity
    {
        const char* name;
        float defaultValue, minValue, maxValue;
        netlist::CircuitQuantity::Type type;
    };
    const Quantity expected[] {
        { "R4", 56000.0f, 1000.0f, 2.0e6f, netlist::CircuitQuantity::Type::Resistance },
        { "C1", 2.5e-10f, 1.0e-12f, 0.001f, netlist::CircuitQuantity::Type::Capacitance },
        { "C2", 2.0e-8f, 1.0e-12f, 0.001f, netlist::CircuitQuantity::Type::Capacitance },
        { "C3", 2.0e-8f, 1.0e-12f, 0.001f, netlist::CircuitQuantity::Type::Capacitance },
    };
    const auto& list = *proc.getNetlist();
    ASSERT_EQ (list.quantities.size(), std::size (expected));
    for (size_t n = 0; n < std::size (expected); ++n)
    {
        const auto& q = list.quantities[n];
        EXPECT_EQ (q.name, expected[n].name);
        EXPECT_EQ (q.defaultValue, expected[n].defaultValue) << q.name;
        EXPECT_EQ (q.minValue, expected[n].minValue) << q.name;
        EXPECT_EQ (q.maxValue, expected[n].maxValue) << q.name;
        EXPECT_EQ (q.type, expected[n].type) << q.name;
    }

    const std::string svg (list.schematicSVG, (size_t) list.schematicSVGSize);
    for (const auto* label : { "C1", "C2", "C3", "R4", "R_treble", "R_bass", "R_mid" })
        EXPECT_NE (svg.find (std::string (">") + label + "<"), std::string::npos) << label;
}

TEST (BassmanTone, JunctionIsAnInvolutionMatchingTheNodalFormula)
{
    const auto incidence = incidenceOf (3, bridgePorts);
    std::mt19937 rng { 105 };
    std::uniform_real_distribution<double> decades { 0.0, 6.5 };
    for (int trial = 0; trial < 20; ++trial)
    {
        std::array<double, 6> R {};
        Eigen::VectorXd resistances (6);
        for (int k = 0; k < 6; ++k)
            resistances (k) = R[(size_t) k] = std::pow (10.0, decades (rng));

        ferrox::wdft::ScatteringMatrix<double, 6> S;
        ferrox::wdft::deriveRtypeScattering (BassmanToneStack::ImpedanceCalc::network, R, -1, S);
        EXPECT_LT (distanceToReference (S, wdf_test::referenceScattering (incidence, resistances)), 1.0e-9) << trial;
        EXPECT_LT (involutionError (S), 1.0e-8) << trial;
    }
}

TEST (BassmanTone, ImpulseAtTheFirstSampleAppearsOneSampleLater)
{
    auto proc = makeTone ({ 0.5f, 0.5f, 0.5f }, 48000.0);
    juce::AudioBuffer<float> block (1, 8);
    block.clear();
    block.setSample (0, 0, 1.0f);
    proc->processAudio (block);
    EXPECT_EQ (block.getSample (0, 0), 0.0f);
    EXPECT_NE (block.getSample (0, 1), 0.0f);
}

TEST (BassmanTone, PotentiometerEnds)
{
    // Treble 0 leaves 2.5 Ohm on the wiper's lower side; bass 1 shorts the bass
    // pot, leaving the mid pot's upper part; mid 1 leaves the 1 Ohm source alone.
    auto low = makeTone ({ 1.0f, 1.0f, 0.0f }, 48000.0);
    const auto& c = low->getCircuit (0);
    EXPECT_NEAR (c.R_treble_2.wdf.R, 2.5f, 1.0e-4f);
    EXPECT_NEAR (c.R_treble_1.wdf.R, 250000.0f - 2.5f, 0.02f);
    EXPECT_EQ (c.R_bass.wdf.R, 0.0f);
    EXPECT_EQ (c.R_mid_2.wdf.R, 0.0f);
    EXPECT_NEAR (c.inputSeries.wdf.R, 1.0f, 1.0e-6f);

    // Bass 1 with mid 0: the mid pot's upper part is all that is left of the bass leg.
    auto defaults = makeTone ({ 1.0f, 0.0f, 0.0f }, 48000.0);
    EXPECT_NEAR (defaults->getCircuit (0).bassMidSeries.wdf.R, 96.0f, 0.01f);

    // The other ends: bass 0 gives 999 kOhm, mid 0 the 95.904 kOhm lower part,
    // treble 1 all of the pot.
    auto high = makeTone ({ 0.0f, 0.0f, 1.0f }, 48000.0);
    const auto& h = high->getCircuit (1);
    EXPECT_NEAR (h.R_bass.wdf.R, 999000.0f, 0.1f);
    EXPECT_NEAR (h.R_mid_2.wdf.R, 95904.0f, 0.01f);
    EXPECT_NEAR (h.R_treble_2.wdf.R, 250000.0f, 0.01f);
    EXPECT_EQ (h.R_treble_1.wdf.R, 0.0f);
}

TEST (BassmanTone, MagnitudesMatchTheAnalogStackAtWarpedFrequencies)
{
    // Against the bilinear image of the analog stack (the one-sample lag
    // leaves magnitudes alone): tight at 96 kHz, and at 48 kHz within a bound
    // that grows with f / fs up to 4.5 kHz.
    for (const auto knobs : { Knobs { 1.0f, 0.0f, 0.0f }, Knobs { 0.5f, 0.5f, 0.5f }, Knobs { 0.2f, 0.9f, 0.8f } })
    {
        for (const auto fs : { 96000.0, 48000.0 })
        {
            auto proc = makeTone (knobs, fs);
            for (const auto f : { 40.0, 150.0, 500.0, 1000.0, 2000.0, 4500.0 })
            {
                if (fs > 48000.0 && f > 500.0)
                    continue;
                const auto tolerance = fs > 48000.0 ? 0.05 : std::max (0.05, 0.3 * f / 1000.0);
                const auto expected = std::abs (analogOutput (knobs, {}, warpedOmega (f, fs)));
                EXPECT_NEAR (tone_test::toDecibels (gainAt (*proc, f, fs)), tone_test::toDecibels (expected), tolerance)
                    << "bass " << knobs.bass << " mid " << knobs.mid << " treble " << knobs.treble << " at " << f << " Hz, " << fs << " Hz";
            }
        }
    }
}

TEST (BassmanTone, KnobsAtHalfScoopTheMidsAndNeverGain)
{
    // The wiper of a passive stack: a dip around 800 Hz below both the bass
    // and the treble, and no frequency above unity.
    const double fs = 48000.0;
    auto proc = makeTone ({ 0.5f, 0.5f, 0.5f }, fs);
    const auto low = tone_test::toDecibels (gainAt (*proc, 100.0, fs));
    const auto mid = tone_test::toDecibels (gainAt (*proc, 800.0, fs));
    const auto high = tone_test::toDecibels (gainAt (*proc, 5000.0, fs));
    EXPECT_LT (mid, low - 2.0);
    EXPECT_LT (mid, high - 3.0);

    for (const auto knobs : { Knobs { 0.5f, 0.5f, 0.5f }, Knobs { 1.0f, 0.0f, 0.0f }, Knobs { 0.0f, 1.0f, 1.0f }, Knobs { 1.0f, 1.0f, 1.0f } })
    {
        auto stack = makeTone (knobs, fs);
        for (const auto f : { 20.0, 60.0, 200.0, 800.0, 2000.0, 5000.0, 10000.0, 16000.0 })
            EXPECT_LT (tone_test::toDecibels (gainAt (*stack, f, fs)), 0.0) << "bass " << knobs.bass << " mid " << knobs.mid << " treble " << knobs.treble << " at " << f << " Hz";
    }
}

TEST (BassmanTone, OutputIsTheWiperNotItsInverse)
{
    // Magnitudes cannot tell the wiper from its negation: the phase of the
    // impulse response, with the one-sample lag taken out, against the analog
    // stack's.
    const double fs = 48000.0;
    for (const auto knobs : { Knobs { 1.0f, 0.0f, 0.0f }, Knobs { 0.5f, 0.5f, 0.5f } })
    {
        auto proc = makeTone (knobs, fs);
        juce::AudioBuffer<float> block (1, (int) fs);
        block.clear();
        block.setSample (0, 0, 1.0f);
        proc->processAudio (block);
        for (const auto f : { 100.0, 800.0, 5000.0 })
        {
            Complex measured {};
            for (int n = 1; n < block.getNumSamples(); ++n)
                measured += (double) block.getSample (0, n) * std::polar (1.0, -2.0 * wdf_test::pi * f * (n - 1) / fs);
            const auto expected = analogOutput (knobs, {}, warpedOmega (f, fs));
            EXPECT_LT (std::abs (std::arg (measured / expected)), 0.05) << "bass " << knobs.bass << " mid " << knobs.mid << " treble " << knobs.treble << " at " << f << " Hz";
        }
    }
}

TEST (BassmanTone, KnobRampsReachTheirEndAfterFiveMilliseconds)
{
    const double fs = 48000.0;
    const int rampSamples = 240; // floor (0.005 fs)
    auto proc = makeTone ({ 1.0f, 0.0f, 0.0f }, fs, 1);
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    proc->processAudio (one);
    EXPECT_FALSE (proc->getCircuit (0).isRamping());

    // The same value again starts nothing.
    setParameter (*proc, "treble", 0.0f);
    proc->processAudio (one);
    EXPECT_FALSE (proc->getCircuit (0).isRamping());

    setParameter (*proc, "treble", 1.0f);
    const auto start = BassmanToneStack::mapKnobs (0.0f, 1.0f, 0.0f).treble;
    const auto end = BassmanToneStack::mapKnobs (1.0f, 1.0f, 0.0f).treble;
    for (int n = 1; n <= rampSamples; ++n)
    {
        proc->processAudio (one);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Every sample of the ramp sets the pot (and recomputes the junction).
            const auto expected = 250000.0f * (start + (end - start) * (float) n / (float) rampSamples);
            ASSERT_NEAR (proc->getCircuit (ch).R_treble_2.wdf.R, expected, 1.0e-5f * 250000.0f) << n;
        }
    }
    EXPECT_FALSE (proc->getCircuit (0).isRamping());
    EXPECT_FLOAT_EQ (proc->getCircuit (0).R_treble_2.wdf.R, 250000.0f * end);

    // Within one block too: the junction follows the ramp sample by sample.
    auto blocky = makeTone ({ 1.0f, 0.0f, 0.0f }, fs, 480);
    setParameter (*blocky, "bass", 0.0f);
    juce::AudioBuffer<float> half (1, 120);
    half.clear();
    blocky->processAudio (half);
    const auto bassStart = BassmanToneStack::mapKnobs (0.0f, 1.0f, 0.0f).bass;
    const auto bassEnd = BassmanToneStack::mapKnobs (0.0f, 0.0f, 0.0f).bass;
    EXPECT_NEAR (blocky->getCircuit (0).R_bass.wdf.R, 1.0e6f * (bassStart + (bassEnd - bassStart) * 0.5f), 1.0f);
    const auto S01 = blocky->getCircuit (0).root.S.get (OutgoingPort { 0 }, IncidentPort { 1 });
    blocky->processAudio (half);
    EXPECT_FLOAT_EQ (blocky->getCircuit (0).R_bass.wdf.R, 1.0e6f * bassEnd);
    EXPECT_NE (blocky->getCircuit (0).root.S.get (OutgoingPort { 0 }, IncidentPort { 1 }), S01);
}

TEST (BassmanTone, NetlistEditsReachBothChannelsFromTheNextBlock)
{
    auto proc = makeTone ({ 0.5f, 0.5f, 0.5f }, 96000.0);
    const auto before = proc->getCircuit (1).C1.wdf.R;
    tone::editQuantity (*proc, "C1", 1.0e-9f);
    EXPECT_EQ (proc->getCircuit (0).C1.wdf.R, before) << "nothing changes before the block";

    juce::AudioBuffer<float> stereo (2, 64);
    stereo.clear();
    proc->processAudioBlock (stereo);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (proc->getCircuit (ch).C1.wdf.R, 1.0f / (2.0f * 1.0e-9f * 96000.0f), 0.5f) << ch;

    // The analog stack with the edited C1 at a frequency where it matters.
    Components edited;
    edited.C1 = 1.0e-9;
    const auto expected = std::abs (analogOutput ({ 0.5f, 0.5f, 0.5f }, edited, warpedOmega (400.0, 96000.0)));
    const auto unedited = std::abs (analogOutput ({ 0.5f, 0.5f, 0.5f }, {}, warpedOmega (400.0, 96000.0)));
    ASSERT_GT (std::abs (tone_test::toDecibels (expected / unedited)), 0.5) << "C1 matters there";
    EXPECT_NEAR (tone_test::toDecibels (gainAt (*proc, 400.0, 96000.0)), tone_test::toDecibels (expected), 0.05);
}

TEST (BassmanTone, NetlistRoundTripsAndHostileValuesStayFinite) { tone::expectNetlistBehaviour<BassmanTone> ("R4", 10000.0f); }

TEST (BassmanTone, HostileRestoredValuesKeepEveryPortResistancePositive)
{
    BassmanTone reference;
    for (const auto* hostile : { "0", "-1000", "nan", "-inf", "1e38" })
    {
        auto xml = reference.toXML();
        auto* elements = xml->getChildByName ("circuit_elements");
        ASSERT_NE (elements, nullptr);
        for (int i = 0; i < elements->getNumAttributes(); ++i)
            elements->setAttribute (elements->getAttributeName (i), hostile);

        BassmanTone restored;
        restored.fromXML (xml.get(), ferrox::Version (1, 2, 0), false);
        restored.prepareProcessing (48000.0, 480);
        const auto& c = restored.getCircuit (1);
        for (const auto R : { c.inputSeries.wdf.R, c.bassMidSeries.wdf.R, c.trebleBranch.wdf.R, c.C2.wdf.R, c.R4.wdf.R, c.C3.wdf.R })
            EXPECT_TRUE (std::isfinite (R) && R > 0.0f) << hostile << ": " << R;
        EXPECT_GE (c.R4.wdf.R, 1000.0f) << hostile;
    }
}
