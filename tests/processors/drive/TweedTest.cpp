/*
 * Tests a tube amplifier processor and the network of three pots behind its gain stages, first the
 * network alone and then the whole processor. The network tests compare its scattering matrix with
 * an independent nodal solution and its resistances with the pot laws. The processor tests follow
 * a knob through its control mapping to those resistances, and check silence after the warm-up,
 * bounded output and channel independence. The order prepare, warm-up, first block matters
 * throughout: the warm-up uses a fixed normal control, the first block jumps to the real knob
 * values, and only later changes ramp.
 */
#include <gtest/gtest.h>

#include <dsp/WDFTestSupport.h>
#include <support/ProcessorBench.h>
#include <thrum/processors/drive/Tweed.h>

using ferrox::drive::TweedToneWDF;
using ferrox::test::setParameter;
using ferrox::wdft::IncidentPort;
using ferrox::wdft::OutgoingPort;

namespace
{
/** Node-port incidence of the tone network's junction: nodes A, B, W; +1 at a port's first node. */
Eigen::MatrixXd toneIncidence()
{
    // Ground is the reference node and has no row, so a port to ground has a single entry in its
    // column. Columns must keep the port order of the network's junction, and signs matter too:
    // turning a port round negates its row and column of the scattering matrix, except for the
    // diagonal entry.
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero (3, 5);
    q (0, 0) = 1.0; // A -> ground
    q (1, 1) = 1.0; // B -> ground
    q (2, 2) = 1.0, q (1, 2) = -1.0; // W -> B
    q (0, 3) = 1.0, q (2, 3) = -1.0; // A -> W
    q (2, 4) = -1.0; // ground -> W
    return q;
}
} // namespace

TEST (TweedToneWDFTest, ScatteringMatchesNodalSolveForRandomControls)
{
    // The fixed seed makes the 20 trials the same on each run, so a failing trial number can be
    // reproduced.
    juce::Random random (4903);
    for (int trial = 0; trial < 20; ++trial)
    {
        TweedToneWDF network;
        network.prepare (random.nextBool() ? 44100.0f : 96000.0f);
        network.setControls (random.nextFloat(), random.nextFloat(), random.nextFloat());

        // Read after setControls, so that the reference is solved for the same resistances that
        // the network's own matrix was built from.
        const auto ports = network.rtype.getPortResistances();
        Eigen::VectorXd resistances (5);
        for (int k = 0; k < 5; ++k)
            resistances ((Eigen::Index) k) = (double) ports[(size_t) k];

        const auto expected = wdf_test::referenceScattering (toneIncidence(), resistances);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                EXPECT_NEAR (network.rtype.S.get (OutgoingPort { i }, IncidentPort { j }), expected (i, j), 1.0e-4)
                    << "trial " << trial << " S(" << i << ", " << j << ")";
    }
}

TEST (TweedToneWDFTest, PotSectionsFollowTheirLaws)
{
    struct Case
    {
        float normal, bright, tone;
        double rn2, rb2, rt2; // the upper sections, in Ohm
    };
    // The tone and bright values fit 1 MOhm * (0.998 x + 0.001): 0.2 gives 200.6 kOhm. The normal
    // values fit 1 MOhm * (0.95 x^2 + 0.001): 0.5 gives 238.5 kOhm. The offset keeps 1 kOhm in the
    // upper section at a control of 0.
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f, 1.0e3, 1.0e3, 1.0e3 },
        { 1.0f, 1.0f, 1.0f, 951.0e3, 999.0e3, 999.0e3 },
        { 0.5f, 0.2f, 0.5f, 238.5e3, 200.6e3, 500.0e3 },
    };
    for (const auto& c : cases)
    {
        TweedToneWDF network;
        network.prepare (48000.0f);
        network.setControls (c.normal, c.bright, c.tone);
        EXPECT_NEAR (network.Rn2.wdf.R, c.rn2, 1.0);
        // Both sections of a pot add up to 1 MOhm, so the lower one follows from the upper one.
        EXPECT_NEAR (network.Rn1.wdf.R, 1.0e6 - c.rn2, 1.0);
        EXPECT_NEAR (network.Rb2.wdf.R, c.rb2, 1.0);
        EXPECT_NEAR (network.Rb1.wdf.R, 1.0e6 - c.rb2, 1.0);
        EXPECT_NEAR (network.Rt2.wdf.R, c.rt2, 1.0);
        EXPECT_NEAR (network.Rt1.wdf.R, 1.0e6 - c.rt2, 1.0);
    }
}

TEST (TweedTest, ControlMappingsAtTheirEdges)
{
    // With the knob at 0 neither drive control reaches 0: they stop at about 0.1057 and 0.2, so
    // the pots' lowest positions are out of the drive knobs' reach.
    EXPECT_NEAR (Tweed::normalControl (0.0f), 0.1057f, 1.0e-4f);
    EXPECT_NEAR (Tweed::normalControl (1.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (Tweed::brightControl (0.0f), 0.2f, 1.0e-6f);
    EXPECT_NEAR (Tweed::brightControl (1.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (Tweed::toneControl (0.25f), 0.125f, 1.0e-6f);
}

TEST (TweedTest, ParametersReachTheNetworkAfterTheWarmUp)
{
    // The warm-up holds the normal control at 1; the first block sets the real values.
    struct Case
    {
        float normalDrive, brightDrive;
        double rn2, rb1;
    };
    // A normal knob at 0 gives a control of 0.1057 and thus about 1 MOhm * (0.95 * 0.01117 +
    // 0.001) = 11.6 kOhm. A bright knob at 0 gives 0.2, which leaves 1 MOhm - 200.6 kOhm = 799.4
    // kOhm in the lower section.
    const Case cases[] {
        { 0.0f, 1.0f, 11.62e3, 1.0e3 },
        { 1.0f, 0.0f, 951.0e3, 799.4e3 },
    };
    for (const auto& c : cases)
    {
        Tweed proc;
        setParameter (proc, "normal_drive", c.normalDrive);
        setParameter (proc, "bright_drive", c.brightDrive);
        proc.prepare (48000.0, 256);
        EXPECT_NEAR (proc.getToneNetwork (0).Rn2.wdf.R, 951.0e3, 1.0) << "warm-up runs with the normal control at 1";

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        proc.processAudio (buffer);
        // One block of 256 samples is far shorter than the 2400 samples of a knob ramp, so this
        // passes only if the first block after prepare takes the values at once.
        EXPECT_NEAR (proc.getToneNetwork (0).Rn2.wdf.R, c.rn2, 20.0);
        EXPECT_NEAR (proc.getToneNetwork (1).Rb1.wdf.R, c.rb1, 20.0);
    }
}

TEST (TweedTest, SilenceAfterPrepareStaysNearSilentAtEveryKnobSetting)
{
    // Left unsettled, the coupling capacitors behind the pots (time constants
    // up to a second) would thump once the real pot values replace the
    // warm-up's; precharged, only a faint tail of the stages' settling is left.
    struct Knobs
    {
        float normalDrive, brightDrive, tone;
    };
    const Knobs knobs[] { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.5f, 1.0f }, { 1.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.5f } };
    struct Rate
    {
        double sampleRate;
        float bound;
    };
    const Rate rates[] { { 44100.0, 2.0e-3f }, { 48000.0, 2.0e-3f }, { 96000.0, 1.0e-2f } };

    const auto expectQuiet = [] (const Knobs& k, const Rate& rate, int blockSize) {
        Tweed proc;
        setParameter (proc, "normal_drive", k.normalDrive);
        setParameter (proc, "bright_drive", k.brightDrive);
        setParameter (proc, "tone", k.tone);
        proc.prepare (rate.sampleRate, blockSize);

        // One second of silence, measured from its first sample. It is played in blocks of 480
        // whatever size prepare was given, so blockSize affects the warm-up alone.
        juce::AudioBuffer<float> buffer (2, (int) rate.sampleRate);
        buffer.clear();
        ferrox::test::processInBlocks (proc, buffer, 480);
        EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), rate.bound)
            << rate.sampleRate << " Hz, block size " << blockSize << ", knobs " << k.normalDrive << " " << k.brightDrive << " " << k.tone;
    };
    for (const auto& rate : rates)
        for (const auto& k : knobs)
            expectQuiet (k, rate, 480);

    // A block size of 0 warms up in passes of 512 samples; one larger than the warm-up in a single pass.
    for (const int blockSize : { 0, 30000 })
        expectQuiet (knobs[0], rates[1], blockSize);
}

TEST (TweedToneWDFTest, PrechargedNetworkRestsAtZeroVoltsFromTheFirstSample)
{
    for (const float liveVoltage : { 0.0f, 249.4f })
    {
        TweedToneWDF network;
        network.prepare (48000.0f);
        network.setControls (0.3f, 0.7f, 0.5f);
        // Precharging comes after setControls, so the capacitors are charged for the pot positions
        // in use. The loop then feeds the same constant voltage, and the peak includes the first
        // sample, where a wrongly charged capacitor would show most.
        network.precharge (liveVoltage);
        float peak = 0.0f;
        for (int n = 0; n < 4800; ++n)
            peak = juce::jmax (peak, std::abs (network.process (liveVoltage)));
        EXPECT_LT (peak, 1.0e-2f) << "live input at " << liveVoltage << " V; 250 V sit on the idle channel";
    }
}

TEST (TweedTest, SoftClipBoundsTheSignalBeforeTheHighPassAtEveryKnobExtreme)
{
    struct Knobs
    {
        float normalDrive, brightDrive, tone;
    };
    const Knobs knobs[] { { 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f } };

    // Large sine, constant offset, sparse impulses, a slow square wave, and a sign change on every
    // sample, which is the highest frequency the rate can carry.
    const std::function<float (int)> inputs[] {
        [] (int n) { return 1000.0f * std::sin (0.05f * (float) n); },
        [] (int) { return 500.0f; },
        [] (int n) { return n % 97 == 0 ? 1.0e4f : 0.0f; },
        [] (int n) { return (n / 200) % 2 == 0 ? 50.0f : -50.0f; },
        [] (int n) { return n % 2 == 0 ? 1.0e6f : -1.0e6f; },
    };
    for (const auto& k : knobs)
        for (size_t i = 0; i < std::size (inputs); ++i)
        {
            Tweed proc;
            setParameter (proc, "normal_drive", k.normalDrive);
            setParameter (proc, "bright_drive", k.brightDrive);
            setParameter (proc, "tone", k.tone);
            proc.prepare (48000.0, 512);

            juce::AudioBuffer<float> block (2, 512);
            float peak = 0.0f;
            for (int b = 0, n = 0; b < 20; ++b)
            {
                for (int j = 0; j < 512; ++j, ++n)
                    for (int ch = 0; ch < 2; ++ch)
                        block.setSample (ch, j, inputs[i] (n));
                // The bound of 1 belongs to the soft clip and can be checked only ahead of the
                // high-pass: a filter that removes the offset may overshoot, as when a long stay
                // at -1 is followed by a jump to 1.
                proc.processBeforeHighPass (block);
                for (int ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < 512; ++j)
                    {
                        const auto y = block.getSample (ch, j);
                        ASSERT_TRUE (std::isfinite (y)) << "input " << i << ", knobs " << k.normalDrive << k.brightDrive << k.tone;
                        peak = juce::jmax (peak, std::abs (y));
                    }
            }
            EXPECT_LE (peak, 1.0f) << "input " << i << ", knobs " << k.normalDrive << k.brightDrive << k.tone;
        }
}

TEST (TweedTest, PlaysAToneWithoutAllocating)
{
    Tweed proc;
    proc.prepare (48000.0, 4800);
    EXPECT_LT (ferrox::test::distortionOfTone (proc, 0.1f), 1.0);
}

TEST (TweedTest, MonoLeavesTheSecondChannelsCircuitsAlone)
{
    Tweed proc;
    proc.prepare (48000.0, 512);
    // The wave stored in a coupling capacitor changes with the signal, so an exactly equal value
    // means that channel's network was not run. Both channels warm up alike, which lets the same
    // value serve as the starting point for channel 0 below.
    const auto before = proc.getToneNetwork (1).normalCoupling.wdf.a;
    auto buffer = ferrox::test::sineBlock (1, 512, 0.5f);
    proc.processAudio (buffer);
    EXPECT_EQ (proc.getToneNetwork (1).normalCoupling.wdf.a, before);
    EXPECT_NE (proc.getToneNetwork (0).normalCoupling.wdf.a, before);
}

TEST (TweedTest, AMovedKnobRampsThePotOverFiftyMilliseconds)
{
    Tweed proc;
    setParameter (proc, "bright_drive", 0.0f);
    proc.prepare (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    proc.processAudio (buffer);
    // The first block sets the pot without a ramp and so fixes the starting point for the one
    // measured next.
    EXPECT_NEAR (proc.getToneNetwork (0).Rb1.wdf.R, 799.4e3, 20.0);

    // The bright control ramps linearly from 0.2 to 1 over 2400 samples: a fifth of the way after one block.
    setParameter (proc, "bright_drive", 1.0f);
    buffer.clear();
    proc.processAudio (buffer);
    // 480 of 2400 samples cover a fifth of the span of 0.8, so the control stands at 0.2 + 0.16 =
    // 0.36 and the lower section at about 639.7 kOhm. One sample of the ramp moves it by about 333
    // Ohm, so the tolerance of 100 Ohm catches a ramp that is off by a single sample.
    const auto u = 0.998 * (0.2 + 0.16) + 0.001;
    EXPECT_NEAR (proc.getToneNetwork (0).Rb1.wdf.R, (1.0 - u) * 1.0e6, 100.0);
    EXPECT_NEAR (proc.getToneNetwork (1).Rb1.wdf.R, (1.0 - u) * 1.0e6, 100.0);

    // Four more blocks complete the 2400 samples. The buffer is not cleared between them, since
    // only the resistance is checked.
    for (int b = 0; b < 4; ++b)
        proc.processAudio (buffer);
    EXPECT_NEAR (proc.getToneNetwork (0).Rb1.wdf.R, 1.0e3, 1.0);
}
