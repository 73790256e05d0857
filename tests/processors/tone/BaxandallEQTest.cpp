/*
 * Checks the Baxandall EQ against two independent calculations: a complex nodal analysis of the
 * analog circuit for its magnitudes, and a small conductance matrix for the junction's up-port
 * resistance. makeEQ builds a processor settled at given knobs and gainAt measures it sample by
 * sample, while other tests read port resistances straight from the per-channel circuits. The knob
 * values pass through BaxandallEQ::mapKnob on both sides of these comparisons, so
 * KnobLawKeepsBothPotPartsAboveZero is what pins that law itself. Ports are numbered 0 to 5
 * throughout, with 5 facing the source.
 */
#include <gtest/gtest.h>
#include <random>

#include <thrum/processors/tone/BaxandallEQ.h>

#include "BridgeReference.h"
#include "ToneFilterTestSupport.h"

using namespace tone_test;
using namespace ferrox::test;
using ferrox::tone::BaxandallWDF;
using ferrox::wdft::IncidentPort;
using ferrox::wdft::OutgoingPort;

namespace {
// The bridge as the junction joins it: N1 1, N2 2, N3 3, N4 ground; (+ node, -
// node) per port.
const std::array<std::pair<int, int>, 6> bridgePorts { { { 2, 1 }, { 3, 2 }, { 2, 0 }, { 3, 0 }, { 0, 1 }, { 1, 3 } } };

// Defaults equal those IdentityLayoutAndNetlist expects of the netlist; a test that edits a
// quantity changes the matching field here so that the analog reference follows.
struct Components
{
    double Ra = 10.0e3, Rb = 1.0e3, Rc = 10.0e3, Rd = 10.0e3, Re = 1.0e3, RL = 1.0e6;
    double Ca = 1.0e-6, Cb = 22.0e-9, Cc = 220.0e-9, Cd = 6.4e-9, Ce = 64.0e-9;
};

// The sum must not be zero. The mapped knobs stay within 0.01 to 0.99, so no pot part passed in
// here is a short.
Complex parallel (Complex x, Complex y) { return x * y / (x + y); }

/**
    The analog circuit for a 1 V input at w, by complex nodal analysis of the
    bridge: the source and Ca form the up port (as a series adaptor's port:
    -Vs + Z_Ca i), the output is the voltage across RL (the load's port),
    raised by the fixed gain.
*/
Complex analogOutput (float bassKnob, float trebleKnob, const Components& c, double w)
{
    const double b = BaxandallEQ::mapKnob (bassKnob), t = BaxandallEQ::mapKnob (trebleKnob);
    // One impedance per port, in the order of bridgePorts. Each pot is split into two parts that
    // add up to 100 kOhm, so bass and treble each appear in two branches, once as the mapped value
    // and once as its complement.
    const std::vector<Complex> Z {
        parallel (1.0e5 * t, c.Rd) + capacitor (c.Cd, w),
        parallel (c.RL, parallel (1.0e5 * (1.0 - t), c.Re) + capacitor (c.Ce, w)),
        c.Rc,
        c.Rb + parallel (1.0e5 * (1.0 - b), capacitor (c.Cc, w)),
        c.Ra + parallel (1.0e5 * b, capacitor (c.Cb, w)),
        capacitor (c.Ca, w),
    };
    // Port 5 carries the source, with -1 for the sign its series adaptor gives a 1 V input. Port 1
    // is the load, so P (1) is the voltage across RL; changing the port order means changing both
    // indices.
    const auto P = solveBridge (incidenceOf (3, bridgePorts), Z, 5, -1.0);
    return (double) BaxandallEQ::outputGain * P (1);
}

/** Resistance between N1 and N3 of the five down ports as resistors, from nodal analysis with N3 as reference. */
double drivingPointResistance (const std::array<double, 6>& R)
{
    // Nodes N1, N2, N4 (N3 is the reference); the down ports as (+ node, - node)
    // in the original numbering.
    Eigen::Matrix3d nodal = Eigen::Matrix3d::Zero();
    // N3 maps to -1 and gets no row or column: as the reference it is held at 0 V, and keeping it
    // would make the matrix singular.
    const auto index = [] (int node) { return node == 1 ? 0 : node == 2 ? 1 : node == 4 ? 2 : -1; };
    const std::array<std::pair<int, int>, 5> downPorts { { { 2, 1 }, { 3, 2 }, { 2, 4 }, { 3, 4 }, { 4, 1 } } };
    // Only the five down ports are stamped, so R[5] is ignored and callers may leave it at zero.
    for (size_t k = 0; k < downPorts.size(); ++k)
    {
        const auto p = index (downPorts[k].first), q = index (downPorts[k].second);
        const auto g = 1.0 / R[k];
        // Each conductance adds to the diagonal of both its nodes and is subtracted between them;
        // a port that touches N3 contributes just one diagonal entry.
        if (p >= 0)
            nodal (p, p) += g;
        if (q >= 0)
            nodal (q, q) += g;
        if (p >= 0 && q >= 0)
        {
            nodal (p, q) -= g;
            nodal (q, p) -= g;
        }
    }
    // With 1 A driven into N1 and taken out at N3, the voltage at N1 is numerically the resistance
    // between them.
    const Eigen::Vector3d e = nodal.inverse() * Eigen::Vector3d (1.0, 0.0, 0.0);
    return e (0);
}

// The knobs are set before prepareProcessing, so processing starts settled at them rather than
// ramping from the defaults.
std::unique_ptr<BaxandallEQ> makeEQ (float bass, float treble, double fs, int blockSize = 480)
{
    auto proc = std::make_unique<BaxandallEQ>();
    setParameter (*proc, "bass", bass);
    setParameter (*proc, "treble", treble);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}

// Feeds the processor one-sample blocks through measuredGain. The processor is taken by reference
// and keeps its state, so successive measurements on one instance continue from where the last one
// ended.
double gainAt (BaxandallEQ& proc, double f, double fs)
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

TEST (BaxandallEQ, IdentityLayoutAndNetlist)
{
    BaxandallEQ proc;
    EXPECT_EQ (proc.getName(), "Baxandall EQ");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff2e8b57u);
    EXPECT_EQ (proc.getUIOptions().powerColour, juce::Colours::cyan.brighter (0.1f));
    EXPECT_EQ (proc.getUIOptions().description, "An EQ filter based on Baxandall EQ circuit.");
    for (const auto* id : { "bass", "treble" })
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (proc.getVTS().getParameter (id));
        ASSERT_NE (param, nullptr) << id;
        // The parameter's default is held normalised to 0..1, hence the conversion before
        // comparing it with a knob value.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), 0.5f) << id;
    }
    EXPECT_EQ (proc.getVTS().getParameter ("bass")->getName (64), "Bass");
    EXPECT_EQ (proc.getVTS().getParameter ("treble")->getName (64), "Treble");

    struct Quantity
    {
        const char* name;
        float defaultValue, minValue, maxValue;
        bool isResistance;
    };
    // Compared by index, so the order matters as well as the values;
    // RdAndReTakeEffectAtTheNextSetParams relies on Rd being at index 3.
    const Quantity expected[] {
        { "Ra", 10000.0f, 100.0f, 2.0e6f, true }, { "Rb", 1000.0f, 100.0f, 2.0e6f, true },  { "Rc", 10000.0f, 100.0f, 2.0e6f, true },
        { "Rd", 10000.0f, 100.0f, 2.0e6f, true }, { "Re", 1000.0f, 100.0f, 2.0e6f, true },  { "RL", 1.0e6f, 100.0f, 2.0e6f, true },
        { "Ca", 1.0e-6f, 1.0e-10f, 0.1f, false }, { "Cb", 2.2e-8f, 1.0e-12f, 0.1f, false }, { "Cc", 2.2e-7f, 1.0e-12f, 0.1f, false },
        { "Cd", 6.4e-9f, 1.0e-12f, 0.1f, false }, { "Ce", 6.4e-8f, 1.0e-12f, 0.1f, false },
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
        EXPECT_EQ (q.type, expected[n].isResistance ? netlist::CircuitQuantity::Type::Resistance : netlist::CircuitQuantity::Type::Capacitance) << q.name;
    }

    // The search includes the surrounding angle brackets, so a label has to be the whole text of
    // an element: "Ra" inside a longer word does not count.
    const std::string svg (list.schematicSVG, (size_t) list.schematicSVGSize);
    for (const auto* label : { "Ca", "Cb", "Cc", "Cd", "Ce", "Ra", "Rb", "Rc", "Rd", "Re", "RL", "R_treble", "R_bass" })
        EXPECT_NE (svg.find (std::string (">") + label + "<"), std::string::npos) << label;
}

TEST (BaxandallEQ, UpPortIsReflectionFreeAndTheJunctionAnInvolution)
{
    const auto incidence = incidenceOf (3, bridgePorts);
    std::mt19937 rng { 106 };
    // Exponents from 1 to 6.5 spread the resistances from 10 Ohm to about 3.2 MOhm, and the fixed
    // seed repeats the same trials on every run.
    std::uniform_real_distribution<double> decades { 1.0, 6.5 };
    for (int trial = 0; trial < 20; ++trial)
    {
        std::array<double, 6> R {};
        for (size_t k = 0; k < 5; ++k)
            R[k] = std::pow (10.0, decades (rng));

        ferrox::wdft::ScatteringMatrix<double, 6> S;
        // The up port's resistance is a result, not an input: the derivation returns the value
        // that makes port 5 reflection-free. It must be stored in R[5] before the full six-port
        // reference below is built from R.
        R[5] = ferrox::wdft::deriveRtypeScattering (BaxandallWDF::ImpedanceCalc::network, R, 5, S);
        EXPECT_NEAR (R[5], drivingPointResistance (R), 1.0e-9 * R[5]) << trial;
        // Exactly zero, not merely small: a reflection-free port must have no path from its
        // incident wave to its own outgoing wave within the same sample.
        EXPECT_EQ (S.get (OutgoingPort { 5 }, IncidentPort { 5 }), 0.0);

        Eigen::VectorXd resistances (6);
        for (int k = 0; k < 6; ++k)
            resistances (k) = R[(size_t) k];
        EXPECT_LT (distanceToReference (S, wdf_test::referenceScattering (incidence, resistances)), 1.0e-9) << trial;
        // Scattering twice must give back the incident waves, as a lossless junction does.
        EXPECT_LT (involutionError (S), 1.0e-8) << trial;
    }

    // The circuit's own junction: its up-port resistance is what the tree above sees.
    auto proc = makeEQ (0.3f, 0.8f, 48000.0);
    juce::AudioBuffer<float> block (1, 16);
    block.clear();
    proc->processAudio (block);
    const auto& c = proc->getCircuit (0);
    // The five down ports in bridgePorts order, read after a block has run; the last entry is a
    // filler that drivingPointResistance does not read.
    const std::array<double, 6> R { c.trebleA.wdf.R, c.loadParallel.wdf.R, c.Rc.wdf.R, c.bassSeriesB.wdf.R, c.bassSeriesA.wdf.R, 0.0 };
    EXPECT_NEAR (c.rtype.wdf.R, drivingPointResistance (R), 1.0e-5 * drivingPointResistance (R));
    EXPECT_EQ (c.rtype.S.get (OutgoingPort { 5 }, IncidentPort { 5 }), 0.0f);
    // The source's series adaptor adds Ca's port resistance to the junction's, so a stale up port
    // would show here too.
    EXPECT_NEAR (c.inputSeries.wdf.R, c.rtype.wdf.R + c.Ca.wdf.R, 1.0e-3f);
}

TEST (BaxandallEQ, KnobLawKeepsBothPotPartsAboveZero)
{
    EXPECT_FLOAT_EQ (BaxandallEQ::mapKnob (0.0f), 0.99f);
    EXPECT_FLOAT_EQ (BaxandallEQ::mapKnob (1.0f), 0.01f);
    // The law runs downwards, as 1 - knob^3.333 held within 0.01 to 0.99: a knob at 0.5 gives
    // about 0.901, not 0.5.
    EXPECT_NEAR (BaxandallEQ::mapKnob (0.5f), 1.0f - std::pow (0.5f, 3.333f), 1.0e-6f);

    for (const auto knob : { 0.0f, 1.0f })
    {
        auto proc = makeEQ (knob, knob, 48000.0);
        juce::AudioBuffer<float> block (1, 4);
        block.clear();
        proc->processAudio (block);
        const auto& c = proc->getCircuit (0);
        const auto p = BaxandallEQ::mapKnob (knob);
        // The parts the bass and treble pots leave, through the parallel RC
        // elements' DC resistance.
        EXPECT_GE (std::min (p, 1.0f - p) * BaxandallWDF::potResistance, 1000.0f - 1.0e-3f);
        EXPECT_GT (c.bassA.wdf.R, 0.0f);
        EXPECT_GT (c.bassB.wdf.R, 0.0f);
        const auto upper = 1.0e5f * p, lower = 1.0e5f * (1.0f - p);
        // Subtracting the capacitor's port resistance 1 / (2 C fs), about 1628 Ohm for Cd, leaves
        // the pot part in parallel with Rd. At knob 0 that is 99 kOhm with 10 kOhm, about 9083
        // Ohm.
        EXPECT_NEAR (c.trebleA.wdf.R - 1.0f / (2.0f * 6.4e-9f * 48000.0f), upper * 10000.0f / (upper + 10000.0f), 0.5f) << knob;
        // The complementary pot part with Re: at knob 0 it is 1 kOhm with 1 kOhm, so 500 Ohm.
        EXPECT_NEAR (c.trebleB.wdf.R - 1.0f / (2.0f * 6.4e-8f * 48000.0f), lower * 1000.0f / (lower + 1000.0f), 0.05f) << knob;
    }
}

TEST (BaxandallEQ, MagnitudesMatchTheAnalogCircuitAtWarpedFrequencies)
{
    // The junction sends up this sample's wave: the circuit is the bilinear
    // image of the analog one at both rates, up to the treble end.
    for (const auto [bass, treble] : { std::pair { 0.5f, 0.5f }, std::pair { 1.0f, 0.0f }, std::pair { 0.2f, 0.9f }, std::pair { 1.0f, 1.0f } })
    {
        for (const auto fs : { 96000.0, 48000.0 })
        {
            auto proc = makeEQ (bass, treble, fs);
            for (const auto f : { 40.0, 150.0, 500.0, 1000.0, 2000.0, 4500.0, 10000.0 })
            {
                // In dB, and the same for each frequency and rate. The comparison is already made
                // at the warped frequency, so no allowance growing with f is needed.
                const auto tolerance = 0.05;
                const auto expected = std::abs (analogOutput (bass, treble, {}, warpedOmega (f, fs)));
                EXPECT_NEAR (tone_test::toDecibels (gainAt (*proc, f, fs)), tone_test::toDecibels (expected), tolerance)
                    << "bass " << bass << " treble " << treble << " at " << f << " Hz, " << fs << " Hz";
            }
        }
    }
}

TEST (BaxandallEQ, BlocksDCAndRaisesEveryChannelByTheFixedGain)
{
    auto proc = makeEQ (0.5f, 0.5f, 48000.0);
    // Ca is in series with the source and blocks a constant input, so the settled output is zero
    // at any fixed gain.
    EXPECT_NEAR (tone::settledDCGain (*proc, 48000.0, 2.0), 0.0, 1.0e-4);

    // The same circuit state on both channels: the right channel equals the left,
    // gain included.
    auto stereo = makeEQ (0.7f, 0.3f, 48000.0);
    juce::AudioBuffer<float> block (2, 480);
    for (int n = 0; n < 480; ++n)
        block.setSample (0, n, std::sin (0.03f * (float) n));
    for (int n = 0; n < 480; ++n)
        block.setSample (1, n, block.getSample (0, n));
    stereo->processAudio (block);
    for (int n = 0; n < 480; ++n)
        ASSERT_EQ (block.getSample (1, n), block.getSample (0, n)) << n;

    // A lone circuit, unscaled, against the processor: the ratio is the fixed gain.
    BaxandallWDF circuit;
    circuit.prepare (48000.0f);
    // The lone circuit is given mapped values directly, bass first, since the mapping is the
    // processor's work. It matches from the first sample only because the processor also starts
    // settled at its knobs.
    circuit.setParams (BaxandallEQ::mapKnob (0.7f), BaxandallEQ::mapKnob (0.3f));
    for (int n = 0; n < 480; ++n)
    {
        const auto y = circuit.processSample (std::sin (0.03f * (float) n));
        ASSERT_NEAR (block.getSample (0, n), BaxandallEQ::outputGain * y, 1.0e-5f) << n;
    }
}

TEST (BaxandallEQ, KnobRampsTakeFiftyMillisecondsWithTheJunctionFollowingEverySample)
{
    const double fs = 48000.0;
    const int rampSamples = 2400; // floor (0.05 fs)
    // One-sample blocks let the circuit be inspected after each step of the ramp.
    auto proc = makeEQ (0.5f, 0.5f, fs, 1);
    juce::AudioBuffer<float> one (1, 1);
    one.clear();
    proc->processAudio (one);
    EXPECT_FALSE (proc->isRamping (0));

    setParameter (*proc, "bass", 0.5f);
    proc->processAudio (one);
    EXPECT_FALSE (proc->isRamping (0)) << "the present value starts no ramp";

    setParameter (*proc, "bass", 1.0f);
    // The ramp runs between mapped values, here from about 0.901 down to 0.01, so the expected
    // position is interpolated after mapping and not in knob travel.
    const auto start = BaxandallEQ::mapKnob (0.5f), end = BaxandallEQ::mapKnob (1.0f);
    const auto& c = proc->getCircuit (0);
    float lastUpPort = c.rtype.wdf.R;
    for (int n = 1; n <= rampSamples; ++n)
    {
        proc->processAudio (one);
        const auto position = start + (end - start) * (float) n / (float) rampSamples;
        if (n % 100 == 0)
        {
            // The pot part in parallel with Cb, as R / (1 + 2 C R fs). At the end of the ramp R is
            // 1000 Ohm and the result about 321 Ohm. Near the start Cb dominates: the first 100
            // samples move it only from about 471.0 to 470.9 Ohm, which is why the tolerance is so
            // tight.
            ASSERT_NEAR (c.bassA.wdf.R, BaxandallWDF::potResistance * position * 1.0f / (1.0f + 2.0f * 2.2e-8f * BaxandallWDF::potResistance * position * (float) fs),
                         0.05f)
                << n;
            // The junction has to be derived again as bassA moves; an up port left at its old
            // resistance would no longer be reflection-free.
            ASSERT_NE (c.rtype.wdf.R, lastUpPort) << n;
            lastUpPort = c.rtype.wdf.R;
        }
    }
    // Exactly 2400 samples have been processed since the knob moved, so a ramp one step longer
    // would still be running here.
    EXPECT_FALSE (proc->isRamping (0));
}

TEST (BaxandallEQ, RdAndReTakeEffectAtTheNextSetParams)
{
    auto proc = makeEQ (0.5f, 0.5f, 48000.0);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    proc->processAudioBlock (block);
    const auto before = proc->getCircuit (1).trebleA.wdf.R;

    // The netlist's setter alone stores the plain value; the block's setParams
    // then moves trebleA.
    auto& rd = proc->getNetlist()->quantities[3];
    // Guards the hard-coded index: if the netlist were reordered, the test would stop here instead
    // of editing another component.
    ASSERT_EQ (rd.name, "Rd");
    rd.value = 2000.0f;
    rd.setter (rd);
    EXPECT_EQ (proc->getCircuit (1).trebleA.wdf.R, before);
    EXPECT_EQ (proc->getCircuit (1).Rd, 2000.0f);

    // processAudio alone is enough, as the setter has already written Rd into the circuits. With
    // 2000 Ohm, trebleA falls from about 10628 to about 3584 Ohm.
    proc->processAudio (block);
    const auto upper = 1.0e5f * BaxandallEQ::mapKnob (0.5f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (proc->getCircuit (ch).trebleA.wdf.R, upper * 2000.0f / (upper + 2000.0f) + 1.0f / (2.0f * 6.4e-9f * 48000.0f), 0.5f) << ch;
}

TEST (BaxandallEQ, NetlistEditsReachBothChannelsFromTheNextBlock)
{
    auto proc = makeEQ (0.5f, 0.5f, 48000.0);
    tone::editQuantity (*proc, "Cc", 1.0e-7f);
    Components edited;
    edited.Cc = 1.0e-7;

    juce::AudioBuffer<float> stereo (2, 64);
    stereo.clear();
    proc->processAudioBlock (stereo);
    // bassB holds the complement of the mapped bass value, about 9924 Ohm at knob 0.5; in parallel
    // with the edited Cc it becomes about 103 Ohm.
    const auto lower = 1.0e5f * (1.0f - BaxandallEQ::mapKnob (0.5f));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (proc->getCircuit (ch).bassB.wdf.R, lower / (1.0f + 2.0f * 1.0e-7f * lower * 48000.0f), 1.0e-3f) << ch;

    const auto expected = std::abs (analogOutput (0.5f, 0.5f, edited, warpedOmega (100.0, 48000.0)));
    const auto unedited = std::abs (analogOutput (0.5f, 0.5f, {}, warpedOmega (100.0, 48000.0)));
    // Proves that the edit shifts the response by more than 0.5 dB at 100 Hz. Without that, the
    // 0.05 dB comparison below could pass with the old Cc still in place.
    ASSERT_GT (std::abs (tone_test::toDecibels (expected / unedited)), 0.5) << "Cc matters there";
    EXPECT_NEAR (tone_test::toDecibels (gainAt (*proc, 100.0, 48000.0)), tone_test::toDecibels (expected), 0.05);
}

TEST (BaxandallEQ, NetlistRoundTripsAndHostileValuesStayFinite) { tone::expectNetlistBehaviour<BaxandallEQ> ("Rc", 2000.0f); }

TEST (BaxandallEQ, HostileRestoredValuesKeepEveryPortResistancePositive)
{
    BaxandallEQ reference;
    for (const auto* hostile : { "0", "-1000", "nan", "-inf", "1e38" })
    {
        auto xml = reference.toXML();
        auto* elements = xml->getChildByName ("circuit_elements");
        ASSERT_NE (elements, nullptr);
        // Every stored element gets the same bad value at once, so the checks below cannot lean on
        // a sound neighbour.
        for (int i = 0; i < elements->getNumAttributes(); ++i)
            elements->setAttribute (elements->getAttributeName (i), hostile);

        BaxandallEQ restored;
        restored.fromXML (xml.get(), ferrox::Version (1, 2, 0), false);
        restored.prepareProcessing (48000.0, 480);
        juce::AudioBuffer<float> block (2, 16);
        block.clear();
        // A block is run before reading the ports because Rd and Re reach the treble branches only
        // through setParams.
        restored.processAudio (block);
        const auto& c = restored.getCircuit (1);
        for (const auto R : { c.trebleA.wdf.R, c.loadParallel.wdf.R, c.Rc.wdf.R, c.bassSeriesB.wdf.R, c.bassSeriesA.wdf.R, c.rtype.wdf.R, c.inputSeries.wdf.R })
            EXPECT_TRUE (std::isfinite (R) && R > 0.0f) << hostile << ": " << R;
        // Rd and Re are plain fields that take effect inside the treble branches, so their lower
        // limit of 100 Ohm is checked on the fields themselves. A NaN would fail here as well,
        // since it compares false.
        EXPECT_GE (c.Rd, 100.0f) << hostile;
        EXPECT_GE (c.Re, 100.0f) << hostile;
    }
}
