#include <gtest/gtest.h>

#include <thrum/processors/drive/DiodeClipper.h>
#include <thrum/processors/drive/DiodeRectifier.h>

#include <support/ProcessorBench.h>

namespace
{
using ferrox::test::setParameter;

constexpr double fs = 48000.0;
constexpr double C1 = 4.7e-8;
constexpr double Vt = 0.02585;

/** What differs between the two processors, for the tests that run on both. */
template <typename Processor>
struct Kind;

template <>
struct Kind<DiodeClipper>
{
    static constexpr float sign = 1.0f;

    /** Small-signal conductance of the diodes at rest: dI/dv at 0. */
    static double restConductance (double Is) { return 2.0 * Is / Vt; }

    /** Diode current at voltage v: an antiparallel pair. */
    static double current (double v, double Is, double vt) { return 2.0 * Is * std::sinh (v / vt); }
};

template <>
struct Kind<DiodeRectifier>
{
    static constexpr float sign = -1.0f;

    static double restConductance (double Is) { return Is / Vt; }

    /** Diode current at voltage v: one diode. */
    static double current (double v, double Is, double vt) { return Is * std::expm1 (v / vt); }
};

template <typename Processor>
struct DiodeCircuitProcessorTest : ::testing::Test
{
    /** Drive gain and make-up gain of the drive control: g = 0.5 + 9.5 drive, 1 / g below unity, else 1 / sqrt (g). */
    static double netGain (float drive)
    {
        const auto g = 0.5 + 9.5 * (double) drive;
        return g / (g < 1.0 ? g : std::sqrt (g));
    }

    /** Runs mono silence long enough for the 10 ms gain ramps of the first blocks to end. */
    static void settleGains (Processor& proc)
    {
        juce::AudioBuffer<float> silence (1, 1024);
        silence.clear();
        proc.processAudio (silence);
    }

    static std::unique_ptr<Processor> make (std::initializer_list<std::pair<const char*, float>> params, double rate = fs)
    {
        auto proc = std::make_unique<Processor>();
        for (const auto& [id, value] : params)
            setParameter (*proc, id, value);
        proc->prepareProcessing (rate, 512);
        return proc;
    }
};

using Processors = ::testing::Types<DiodeClipper, DiodeRectifier>;
TYPED_TEST_SUITE (DiodeCircuitProcessorTest, Processors);

TYPED_TEST (DiodeCircuitProcessorTest, ParametersInOrderWithTheirDefaults)
{
    TypeParam proc;
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    juce::StringArray ids;
    for (auto* param : proc.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            ids.add (ranged->getParameterID());
    EXPECT_EQ (ids, juce::StringArray ({ "on_off", "cutoff", "drive", "diode", "num_diodes" }));

    auto& vts = proc.getVTS();
    EXPECT_FLOAT_EQ (vts.getRawParameterValue ("cutoff")->load(), 5000.0f);
    EXPECT_FLOAT_EQ (vts.getRawParameterValue ("drive")->load(), 0.5f);
    EXPECT_EQ (vts.getRawParameterValue ("diode")->load(), 0.0f);
    EXPECT_FLOAT_EQ (vts.getRawParameterValue ("num_diodes")->load(), 1.0f);

    auto* cutoff = vts.getParameter ("cutoff");
    EXPECT_NEAR (cutoff->convertFrom0to1 (0.5f), 2000.0f, 0.5f) << "2 kHz at the middle";
    auto* numDiodes = vts.getParameter ("num_diodes");
    EXPECT_NEAR (numDiodes->convertFrom0to1 (0.5f), 1.0f, 1.0e-4f) << "one diode at the middle";
    EXPECT_EQ (numDiodes->getName (32), "# Diodes");
    EXPECT_EQ (numDiodes->getText (numDiodes->convertTo0to1 (2.5f), 32), "2.50");
    EXPECT_NEAR (numDiodes->convertFrom0to1 (numDiodes->getValueForText ("1.75")), 1.75f, 1.0e-5f);
}

TEST (DiodeCircuitProcessors, IdentityAndColours)
{
    DiodeClipper clipper;
    EXPECT_EQ (clipper.getName(), "Diode Clipper");
    EXPECT_EQ (clipper.getUIOptions().backgroundColour.getARGB(), 0xffffffffu);
    EXPECT_EQ (clipper.getUIOptions().description,
               "Emulation of a simple diode waveform clipper circuit with options for different configurations of diodes.");

    DiodeRectifier rectifier;
    EXPECT_EQ (rectifier.getName(), "Diode Rectifier");
    EXPECT_EQ (rectifier.getUIOptions().backgroundColour.getARGB(), 0xffe1b74cu);
    EXPECT_EQ (rectifier.getUIOptions().description,
               "Emulation of a simple diode rectifier circuit with options for different configurations of diodes.");

    EXPECT_EQ (clipper.getUIOptions().powerColour, rectifier.getUIOptions().powerColour) << "the base's default";
}

/**
    At a level far below the diodes' knee, and drive 0 (net gain 1), the
    circuit is the RC low-pass through the bilinear transform, loaded by the
    diodes' tiny conductance at rest: the rectifier's output is the same,
    turned over.
*/
TYPED_TEST (DiodeCircuitProcessorTest, SmallSignalsSeeTheRCLowPass)
{
    for (const auto cutoff : { 200.0f, 1000.0f, 5000.0f, 15000.0f })
    {
        SCOPED_TRACE (cutoff);
        auto proc = TestFixture::make ({ { "drive", 0.0f }, { "cutoff", cutoff } });
        TestFixture::settleGains (*proc);

        juce::Random random (11);
        juce::AudioBuffer<float> buffer (1, 4800);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (0, n, 1.0e-3f * (random.nextFloat() * 2.0f - 1.0f));
        const auto input = buffer;
        proc->processAudio (buffer);

        // H (s) = G / (G + Gd + s C) with G = 2 pi fc C, and s = 2 fs (z - 1) / (z + 1).
        const auto G = juce::MathConstants<double>::twoPi * (double) cutoff * C1;
        const auto Gtotal = G + Kind<TypeParam>::restConductance (2.52e-9);
        const auto k = 2.0 * fs * C1 / Gtotal;
        double y = 0.0, xPrevious = 0.0, error = 0.0, energy = 0.0;
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const auto x = (double) input.getSample (0, n);
            y = ((G / Gtotal) * (x + xPrevious) - (1.0 - k) * y) / (1.0 + k);
            xPrevious = x;
            error += juce::square ((double) buffer.getSample (0, n) - Kind<TypeParam>::sign * y);
            energy += y * y;
        }
        EXPECT_LT (std::sqrt (error / energy), 2.0e-4);
    }
}

TYPED_TEST (DiodeCircuitProcessorTest, SilenceGivesSilence)
{
    for (const auto diode : { 0.0f, 1.0f, 2.0f })
    {
        for (const auto numDiodes : { 0.3f, 3.0f })
        {
            auto proc = TestFixture::make ({ { "drive", 1.0f }, { "diode", diode }, { "num_diodes", numDiodes } });
            juce::AudioBuffer<float> buffer (2, 512);
            for (int block = 0; block < 8; ++block)
            {
                buffer.clear();
                proc->processAudio (buffer);
                // The pair is exactly odd; the lone diode's omega error leaves a rest level of 1e-16 to 1e-12.
                const auto limit = std::is_same_v<TypeParam, DiodeClipper> ? 0.0f : 1.0e-10f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < buffer.getNumSamples(); ++n)
                        ASSERT_LE (std::abs (buffer.getSample (ch, n)), limit) << "diode " << diode << ", " << numDiodes << " diodes";
            }
        }
    }
}

/**
    A held DC input settles where the current through the source resistance
    equals the diodes' current, with the thermal voltage n Vt: the clipping
    level rises with "num_diodes" as that law says.
*/
TYPED_TEST (DiodeCircuitProcessorTest, ClippingLevelFollowsTheThermalVoltageLaw)
{
    const auto R = 1.0 / (juce::MathConstants<double>::twoPi * 5000.0 * C1);
    const auto Is = 2.52e-9;
    const auto g = 10.0; // drive 1

    for (const auto x : { 1.0f, -1.0f })
    {
        double previousLevel = 0.0, previousDiodes = 1.0;
        for (const auto numDiodes : { 0.3f, 1.0f, 2.0f, 3.0f })
        {
            SCOPED_TRACE (juce::String (x) + " in, " + juce::String (numDiodes) + " diodes");
            auto proc = TestFixture::make ({ { "drive", 1.0f }, { "num_diodes", numDiodes } });
            juce::AudioBuffer<float> buffer (1, 4800);
            for (int block = 0; block < 2; ++block)
            {
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                    buffer.setSample (0, n, x);
                proc->processAudio (buffer);
            }

            // Solve (g x - v) / R = i (v) by bisection between 0 and g x.
            const auto vin = g * (double) x;
            double lo = std::min (0.0, vin), hi = std::max (0.0, vin);
            for (int i = 0; i < 200; ++i)
            {
                const auto v = 0.5 * (lo + hi);
                ((vin - v) / R - Kind<TypeParam>::current (v, Is, (double) numDiodes * Vt) > 0.0 ? lo : hi) = v;
            }
            const auto expected = Kind<TypeParam>::sign * lo / std::sqrt (g);
            const auto measured = (double) buffer.getSample (0, buffer.getNumSamples() - 1);
            EXPECT_NEAR (measured, expected, 0.01 * std::abs (expected));

            if (x > 0.0f || std::is_same_v<TypeParam, DiodeClipper>)
            {
                // Nearly in proportion to n: the logarithm of the current falls a little as the level rises.
                EXPECT_GT (std::abs (measured) / previousLevel, 0.9 * (double) numDiodes / previousDiodes)
                    << "more diodes in series clip later";
                previousLevel = std::abs (measured);
                previousDiodes = (double) numDiodes;
            }
        }
    }
}

/** A cutoff move ramps geometrically over floor (0.01 fs) samples; the number of diodes ramps linearly. */
TYPED_TEST (DiodeCircuitProcessorTest, ControlsRampOverTenMilliseconds)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto rampLength = (int) std::floor (0.01 * rate);
        auto proc = TestFixture::make ({}, rate);
        setParameter (*proc, "cutoff", 500.0f);
        setParameter (*proc, "num_diodes", 3.0f);

        const auto expectedR = [] (double f) { return 1.0 / (juce::MathConstants<double>::twoPi * f * C1); };
        juce::AudioBuffer<float> sample (1, 1);
        for (int k = 1; k <= rampLength + 1; ++k)
        {
            sample.clear();
            proc->processAudio (sample);
            const auto& circuit = proc->getCircuit (0);
            const auto t = std::min (1.0, (double) k / (double) rampLength);
            ASSERT_NEAR (circuit.Vs.wdf.R / expectedR (5000.0 * std::pow (0.1, t)), 1.0, 1.0e-4) << k;
            ASSERT_NEAR (circuit.nDiodesSmooth.getCurrentValue(), 1.0 + 2.0 * t, 1.0e-4) << k;
            ASSERT_EQ (circuit.cutoffSmooth.isSmoothing(), k < rampLength) << k;
        }
    }
}

/**
    While only the cutoff ramps the diodes keep the saturation current they
    hold; a new diode type is heard at the first block after the ramp.
*/
TYPED_TEST (DiodeCircuitProcessorTest, DiodeChangeDuringACutoffRampWaitsForItsEnd)
{
    auto changed = TestFixture::make ({});
    auto reference = TestFixture::make ({});
    const auto tone = ferrox::test::sineBlock (1, 120, 0.5f);

    auto play = [&tone] (TypeParam& proc) {
        auto block = tone;
        proc.processAudio (block);
        return block;
    };
    for (int block = 0; block < 8; ++block)
    {
        play (*changed);
        play (*reference);
    }

    for (auto* proc : { changed.get(), reference.get() })
        setParameter (*proc, "cutoff", 1200.0f);
    setParameter (*changed, "diode", 1.0f);

    // The ramp is 480 samples at 48 kHz: exactly four blocks of 120.
    for (int block = 0; block < 4; ++block)
    {
        const auto a = play (*changed);
        const auto b = play (*reference);
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_EQ (a.getSample (0, n), b.getSample (0, n)) << "block " << block << ", sample " << n;
    }

    const auto a = play (*changed);
    const auto b = play (*reference);
    double difference = 0.0;
    for (int n = 0; n < a.getNumSamples(); ++n)
        difference = std::max (difference, (double) std::abs (a.getSample (0, n) - b.getSample (0, n)));
    EXPECT_GT (difference, 1.0e-3) << "the 1N34 is heard once the ramp has ended";
}

/** prepare starts the circuits with the chosen diode type, even when the first blocks ramp the cutoff alone. */
TYPED_TEST (DiodeCircuitProcessorTest, PrepareAppliesTheChosenDiodeType)
{
    auto germanium = TestFixture::make ({ { "diode", 1.0f } });
    auto standard = TestFixture::make ({});
    for (auto* proc : { germanium.get(), standard.get() })
        setParameter (*proc, "cutoff", 1200.0f);

    auto a = ferrox::test::sineBlock (1, 480, 0.5f);
    auto b = a;
    germanium->processAudio (a);
    standard->processAudio (b);

    double difference = 0.0;
    for (int n = 0; n < a.getNumSamples(); ++n)
        difference = std::max (difference, (double) std::abs (a.getSample (0, n) - b.getSample (0, n)));
    EXPECT_GT (difference, 1.0e-3);
}

/** Hard inputs at the controls' extremes: the output stays finite and within what a passive RC network can give. */
TYPED_TEST (DiodeCircuitProcessorTest, TortureInputsGiveFiniteBoundedOutput)
{
    const auto fill = [] (juce::AudioBuffer<float>& buffer, int kind, juce::Random& random) {
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            auto x = 0.0f;
            if (kind == 0)
                x = (n / 240) % 2 == 0 ? 1.0f : -1.0f; // full-scale 100 Hz square
            else if (kind == 1)
                x = 10.0f * (random.nextFloat() * 2.0f - 1.0f); // +-10 noise
            else
                x = std::array { 0.0f, 10.0f, -10.0f, 0.0f }[(size_t) (4 * n / buffer.getNumSamples())]; // DC steps
            buffer.setSample (0, n, x);
            buffer.setSample (1, n, -x);
        }
    };

    juce::Random random (5);
    for (int kind = 0; kind < 3; ++kind)
        for (const auto drive : { 0.0f, 1.0f })
            for (const auto cutoff : { 200.0f, 20000.0f })
                for (const auto numDiodes : { 0.3f, 3.0f })
                    for (const auto diode : { 0.0f, 1.0f, 2.0f })
                    {
                        auto proc = TestFixture::make (
                            { { "drive", drive }, { "cutoff", cutoff }, { "num_diodes", numDiodes }, { "diode", diode } });
                        TestFixture::settleGains (*proc);

                        juce::AudioBuffer<float> buffer (2, 9600);
                        fill (buffer, kind, random);
                        const auto peak = buffer.getMagnitude (0, 0, buffer.getNumSamples());
                        proc->processAudio (buffer);

                        // The bilinear RC step response overshoots by at most a factor of 2 near Nyquist.
                        const auto bound = 2.0 * peak * TestFixture::netGain (drive);
                        for (int ch = 0; ch < 2; ++ch)
                            for (int n = 0; n < buffer.getNumSamples(); ++n)
                            {
                                const auto y = buffer.getSample (ch, n);
                                ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= bound)
                                    << "input " << kind << ", drive " << drive << ", cutoff " << cutoff << ", " << numDiodes
                                    << " diodes, type " << diode << ": " << y;
                            }
                    }
}

/** A mono block runs the first circuit only; the second keeps its state. */
TYPED_TEST (DiodeCircuitProcessorTest, MonoBlockLeavesTheSecondCircuitAlone)
{
    auto proc = TestFixture::make ({});
    auto buffer = ferrox::test::sineBlock (1, 512, 0.5f);
    proc->processAudio (buffer);
    EXPECT_NE (proc->getCircuit (0).C1.wdf.a, 0.0f);
    EXPECT_EQ (proc->getCircuit (1).C1.wdf.a, 0.0f);
}

/** The rectifier's omega against the Wright omega solved in double: accurate enough that a lone diode's error stays inaudible. */
TEST (DiodeCircuitProcessors, RectifierOmegaMatchesTheWrightOmega)
{
    using Omega = ferrox::drive::DiodeRectifierWDF::OmegaProvider;
    for (double x = -20.0; x <= 200.0; x += x < 60.0 ? 0.0625 : 1.0)
    {
        // u = ln w solves e^u + u = x; Newton from a start right of the root converges monotonically.
        double u = x < 1.0 ? x : std::log (x);
        for (int i = 0; i < 60; ++i)
            u -= (std::exp (u) + u - x) / (std::exp (u) + 1.0);
        ASSERT_NEAR ((double) Omega::omega ((float) x) / std::exp (u), 1.0, 2.0e-5) << x;
    }
}
} // namespace
