#include <gtest/gtest.h>

#include <thrum/processors/drive/SwingerPreamp.h>

#include <processors/tone/BridgeReference.h>
#include <support/ProcessorBench.h>

#include <cmath>
#include <random>

namespace
{
using namespace tone_test;
using ferrox::drive::SwingerToneWDF;
using ferrox::test::setParameter;

constexpr int blockSize = 512;

// The bridge as drawn: In 1, X 2, Y 3; port k from its first node to its second.
const std::array<std::pair<int, int>, 6> bridgePorts { { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 1, 3 }, { 3, 0 }, { 2, 3 } } };

/** The up port's resistance of the bridge, written out from its five down-port resistances. */
double closedFormUpResistance (const std::array<double, 6>& R)
{
    const auto [unused, R1, R2, R3, R4, R5] = R;
    return (R5 * (R1 + R2) * (R3 + R4) + R1 * R2 * R3 + R1 * R2 * R4 + R1 * R3 * R4 + R2 * R3 * R4)
           / (R5 * (R1 + R2 + R3 + R4) + (R1 + R3) * (R2 + R4));
}

/** Output of the analog stack (Y over ground) for 1 V at angular frequency w, the 2 nF in front included. */
Complex analogStack (float bass, float treble, double w)
{
    const auto tb = (double) SwingerToneWDF::taper (bass), tt = (double) SwingerToneWDF::taper (treble);
    const auto parallel = [] (Complex a, Complex b) { return a * b / (a + b); };
    // Nodes S 1 (the source's terminal), In 2, X 3, Y 4.
    const auto v = solvePortVoltages (4, { { 1, 0, 0.0 },
                                           { 1, 2, capacitor (2.0e-9, w) },
                                           { 2, 3, 100.0e3 },
                                           { 3, 0, 47.0e3 + parallel (1.0e6 * tb, capacitor (470.0e-12, w)) + parallel (1.0e6 * (1.0 - tb), capacitor (5.0e-9, w)) },
                                           { 2, 4, capacitor (680.0e-12, w) + 1.0e6 * (1.0 - tt) },
                                           { 4, 0, capacitor (2.0e-9, w) + 1.0e6 * tt },
                                           { 3, 4, 100.0e3 } });
    return v[5];
}

std::unique_ptr<SwingerPreamp> preparedAt (double fs, float bass = 0.5f, float treble = 0.5f, float drive = 0.5f)
{
    auto proc = std::make_unique<SwingerPreamp>();
    setParameter (*proc, "bass", bass);
    setParameter (*proc, "treble", treble);
    setParameter (*proc, "drive", drive);
    proc->prepareProcessing (fs, blockSize);
    return proc;
}
} // namespace

TEST (SwingerPreamp, LayoutAndIdentity)
{
    SwingerPreamp proc;
    EXPECT_EQ (proc.getName(), "Reroriz Uva");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffc9b792u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffb80000u);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the pre-amp circuit from the Garnet S90 \"Swinger\" amplifier.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 4);
    const char* ids[] { "on_off", "bass", "treble", "drive" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID(), ids[i]);
    for (int i = 1; i < 4; ++i)
    {
        auto* percent = dynamic_cast<ferrox::PercentParameter*> (params[i]);
        ASSERT_NE (percent, nullptr);
        EXPECT_FLOAT_EQ (percent->get(), 0.5f);
    }
}

TEST (SwingerPreamp, BridgeJunctionMatchesNodalAnalysis)
{
    const auto incidence = incidenceOf (3, bridgePorts);
    std::mt19937 rng { 113 };
    std::uniform_real_distribution<double> decades { 0.0, 6.5 };
    for (int trial = 0; trial < 12; ++trial)
    {
        std::array<double, 6> resistances {};
        Eigen::VectorXd R (6);
        for (int k = 1; k < 6; ++k)
            resistances[(size_t) k] = R (k) = std::pow (10.0, decades (rng));

        ferrox::wdft::ScatteringMatrix<double, 6> S;
        const auto up = ferrox::wdft::deriveRtypeScattering (SwingerToneWDF::ImpedanceCalc::network, resistances, 0, S);
        const auto expectedUp = closedFormUpResistance (resistances);
        EXPECT_NEAR (up, expectedUp, 1.0e-9 * expectedUp);
        EXPECT_NEAR (upResistance (incidence, R), expectedUp, 1.0e-9 * expectedUp);

        R (0) = expectedUp;
        EXPECT_LT (distanceToReference (S, wdf_test::referenceScattering (incidence, R)), 1.0e-9) << "trial " << trial;
    }
}

TEST (SwingerPreamp, PotLawAtTheEndsOfTheTravel)
{
    struct Case
    {
        float knob;
        float lower, upper; // bass-1 / treble-2 and bass-2 / treble-1
    };
    for (const auto c : { Case { 0.0f, 1.0f, 999999.0f }, Case { 0.5f, 125000.0f, 875000.0f }, Case { 1.0f, 970299.0f, 29701.0f } })
    {
        SwingerToneWDF stack;
        stack.prepare (48000.0f);
        stack.setControls (c.knob, c.knob);
        SCOPED_TRACE (c.knob);
        EXPECT_NEAR (stack.bass1.wdf.R, c.lower, 1.0e-5f * c.upper);
        EXPECT_NEAR (stack.treble2.wdf.R, c.lower, 1.0e-5f * c.upper);
        EXPECT_NEAR (stack.bass2.wdf.R, c.upper, 1.0e-5f * c.upper);
        EXPECT_NEAR (stack.treble1.wdf.R, c.upper, 1.0e-5f * c.upper);

        // The junction above took the new values: its up port is the closed form's.
        std::array<double, 6> R { 0.0, 100.0e3, stack.bassLeg.wdf.R, stack.trebleLeg1.wdf.R, stack.trebleLeg2.wdf.R, 100.0e3 };
        EXPECT_NEAR (stack.rtype.wdf.R, closedFormUpResistance (R), 1.0e-4 * closedFormUpResistance (R));
    }
}

TEST (SwingerPreamp, ToneStackFollowsTheAnalogBridgeWithoutInverting)
{
    // The junction hands up the wave of the previous sample's scatter, which
    // departs from the bilinear image of the circuit in proportion to f / fs
    // (0.15 dB at 400 Hz and 96 kHz with both knobs up): compared at a rate
    // where that departure stays inside the tolerance.
    const double fs = 192000.0;
    for (const auto& [bass, treble] : { std::pair { 0.5f, 0.5f }, std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f }, std::pair { 1.0f, 1.0f } })
    {
        for (const auto f : { 60.0, 400.0, 2000.0 })
        {
            SwingerToneWDF stack;
            stack.prepare ((float) fs);
            stack.setControls (bass, treble);
            const auto measured = measuredResponse ([&] (float x) { return stack.processSample (x); }, f, fs);
            const auto expected = analogStack (bass, treble, warpedOmega (f, fs));
            SCOPED_TRACE (testing::Message() << "bass " << bass << " treble " << treble << " at " << f << " Hz");
            EXPECT_NEAR (toDecibels (std::abs (measured)), toDecibels (std::abs (expected)), 0.1);
            // Same phase, not half a turn off: the output is Y over ground.
            EXPECT_LT (std::abs (std::arg (measured / expected)), 0.03);
        }
    }
}

TEST (SwingerPreamp, GainStepsKeepTheNetGainWhateverTheDrive)
{
    struct Case
    {
        float drive, driveDecibels, outputDecibels;
    };
    for (const auto c : { Case { 0.0f, 0.0f, 33.0f }, Case { 0.5f, 13.5f, 19.5f }, Case { 1.0f, 27.0f, 6.0f } })
    {
        EXPECT_FLOAT_EQ (SwingerPreamp::driveGainDecibels (c.drive), c.driveDecibels);
        EXPECT_NEAR (SwingerPreamp::outputGainDecibels (juce::Decibels::decibelsToGain (c.driveDecibels)), c.outputDecibels, 1.0e-4f);
    }
    EXPECT_FLOAT_EQ (SwingerPreamp::outputGainDecibels (0.0f), 133.0f);

    // At small signal both stages are close to linear: the whole chain's gain does not follow the drive.
    const auto gainAt = [] (float drive) {
        auto proc = preparedAt (48000.0, 0.5f, 0.5f, drive);
        return ferrox::test::steadySineGain (1000.0, 48000.0, blockSize, [&] (juce::AudioBuffer<float>& b) {
            b.applyGain (1.0e-4f);
            proc->processAudio (b);
        });
    };
    const auto reference = gainAt (0.5f);
    EXPECT_GT (reference, 1.0e-4f); // the preamp amplifies: not a silent chain
    for (const auto drive : { 0.0f, 1.0f })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gainAt (drive) / reference), 0.0f, 0.3f) << drive;
}

TEST (SwingerPreamp, HighShelfMatchesItsAnalogPrototype)
{
    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto c = SwingerPreamp::designHighShelf (fs);
        const auto digital = [&] (double f) {
            const auto z = std::polar (1.0, -2.0 * wdf_test::pi * f / fs);
            return std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z) / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z));
        };
        const auto analog = [&] (double f) {
            // The bilinear transform prewarped at the corner maps f to this analog frequency.
            const auto w0 = 2.0 * wdf_test::pi * 1500.0;
            const auto w = w0 / std::tan (w0 / (2.0 * fs)) * std::tan (wdf_test::pi * f / fs);
            const Complex s { 0.0, w };
            const auto A = std::pow (10.0, 6.0 / 20.0), Q = 1.0 / std::sqrt (2.0);
            return std::abs ((A * A / (w0 * w0) * s * s + A * std::sqrt (A) / (Q * w0) * s + A) / (s * s / (w0 * w0) + std::sqrt (A) / (Q * w0) * s + A));
        };
        for (const auto f : { 20.0, 200.0, 1500.0, 5000.0, 12000.0 })
            EXPECT_NEAR (toDecibels (digital (f)), toDecibels (analog (f)), 0.01) << fs << " Hz, " << f << " Hz";

        EXPECT_NEAR (toDecibels (digital (20.0)), 0.0, 0.01);
        EXPECT_NEAR (toDecibels (digital (1500.0)), 6.0, 0.01);
        if (fs == 48000.0)
        {
            EXPECT_NEAR (toDecibels (digital (12000.0)), 12.0, 0.3);
        }
    }

    // The processor runs the shelf it designed.
    auto proc = preparedAt (48000.0);
    EXPECT_FLOAT_EQ (proc->getHighShelf().getCoefficients (0).b0, SwingerPreamp::designHighShelf (48000.0).b0);
}

TEST (SwingerPreamp, TurnedKnobRetunesTheStackEverySampleOfItsRamp)
{
    auto proc = preparedAt (48000.0);
    setParameter (*proc, "treble", 1.0f);
    juce::AudioBuffer<float> block (2, 100);
    block.clear();
    proc->processAudio (block);

    // 0.5 -> 1 over 2400 samples: after 100 samples the stack holds the 100th value of the ramp.
    const auto expected = 1.0e6f * SwingerToneWDF::taper (0.5f + 0.5f * 100.0f / 2400.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (proc->getToneStack (ch).treble2.wdf.R, expected, 1.0e-4f * expected) << ch;

    // A mono block moves only the first stack.
    setParameter (*proc, "bass", 0.0f);
    juce::AudioBuffer<float> mono (1, 100);
    mono.clear();
    proc->processAudio (mono);
    EXPECT_LT (proc->getToneStack (0).bass1.wdf.R, 0.95f * 1.0e6f * SwingerToneWDF::taper (0.5f));
    EXPECT_FLOAT_EQ (proc->getToneStack (1).bass1.wdf.R, 1.0e6f * SwingerToneWDF::taper (0.5f));
}

TEST (SwingerPreamp, WarmUpEndsForABlockSizeOfZero)
{
    SwingerPreamp proc;
    proc.prepareProcessing (48000.0, 0);
    auto x = ferrox::test::sineBlock (2, 256, 0.1f);
    EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (x); }), 0);
    for (int n = 0; n < 256; ++n)
        ASSERT_TRUE (std::isfinite (x.getSample (0, n)));
}
