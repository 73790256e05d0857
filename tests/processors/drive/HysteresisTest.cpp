/*
 * Checks the hysteresis processor from its parameter list down to the two-lane model state. Tests
 * that need audio set parameters, then pass a buffer through runFromRest, which prepares the
 * processor again and works in 256-sample blocks; they compare the returned buffer or the
 * coefficients read through getState. Parameters have to be set before that call, because its
 * prepare is what brings the smoothed controls straight to their targets. One test also steps
 * HysteresisState by hand, to reach the runaway case with known field values.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/Hysteresis.h>

#include <dsp/SineFit.h>
#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::test::setParameter;
using Lanes = ferrox::drive::HysteresisState::Lanes;

constexpr double fs = 48000.0;
constexpr int blockSize = 256;

/** Prepares afresh and runs the channels (one or two) in blocks; returns the output. */
juce::AudioBuffer<float> runFromRest (Hysteresis& proc, juce::AudioBuffer<float> x)
{
    // The buffer comes in by value, so the caller's input survives for a second run. Preparing on
    // each call is what lets two runs on one processor both start from rest.
    proc.prepareProcessing (fs, blockSize);
    ferrox::test::processInBlocks (proc, x, blockSize);
    return x;
}

juce::AudioBuffer<float> sine (int numChannels, int numSamples, double freqHz, float amplitude)
{
    // The helper takes cycles per sample, hence the division: 1000 Hz at 48 kHz is 1/48, one cycle
    // in 48 samples.
    const auto s = ferrox::test::makeSine (numSamples, freqHz / fs, amplitude);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The channels get identical samples; a test that wants different lanes has to scale one
    // afterwards.
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, s.data(), numSamples);
    return buffer;
}

TEST (Hysteresis, LayoutIdentityAndStartingModel)
{
    Hysteresis proc;
    EXPECT_EQ (proc.getName(), "Hysteresis");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff8b3232u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffeaa92cu);
    EXPECT_EQ (proc.getUIOptions().description,
               "Nonlinear hysteresis distortion, similar to the distortion "
               "created by magnetic tape, or an overdriven transformer.");

    const auto& params = proc.getParameters();
    // A fatal check, because the loop below indexes four entries.
    ASSERT_EQ (params.size(), 4);
    const char* ids[] = { "on_off", "sat", "drive", "width" };
    const char* names[] = { "On/Off", "Saturation", "Drive", "Width" };
    for (int i = 0; i < 4; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        EXPECT_EQ (p->getName (32), names[i]);
        // The switch at index 0 is left out: only the three continuous controls must be percent
        // parameters that default to one half.
        if (i > 0)
        {
            EXPECT_NE (dynamic_cast<ferrox::PercentParameter*> (p), nullptr) << ids[i];
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), 0.5f);
        }
    }

    // The starting products agree with Ms, a, c and alpha = 1.6e-3.
    const auto& s = proc.getState();
    constexpr auto alpha = ferrox::drive::HysteresisState::alpha;
    // These products are held beside the base values, so a change to one base value must refresh
    // each product built on it; a alone enters six of the eight checked here.
    EXPECT_DOUBLE_EQ (s.MsOverA, s.Ms / s.a);
    EXPECT_DOUBLE_EQ (s.nc, 1.0 - s.c);
    EXPECT_DOUBLE_EQ (s.cMsOverA, s.c * s.Ms / s.a);
    EXPECT_DOUBLE_EQ (s.alphaMsOverA, alpha * s.Ms / s.a);
    EXPECT_DOUBLE_EQ (s.alphaCMsOverA, alpha * s.c * s.Ms / s.a);
    EXPECT_DOUBLE_EQ (s.alphaCMsOverA2, alpha * s.c * s.Ms / (s.a * s.a));
    // With alpha squared at 2.56e-6 the product is small, so the bound is absolute. It leaves room
    // for rounding from a different order of multiplication, not for a wrong factor.
    EXPECT_NEAR (s.alpha2CMsOverA2, alpha * alpha * s.c * s.Ms / (s.a * s.a), 1.0e-18);
    EXPECT_DOUBLE_EQ (s.Talpha, s.T / 1.9);
}

TEST (Hysteresis, SilenceGivesExactSilence)
{
    Hysteresis proc;
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    // The comparison below is exact: from rest, zero field must leave no offset and no solver
    // residue in either lane.
    const auto y = runFromRest (proc, silence);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < y.getNumSamples(); ++n)
            ASSERT_EQ (y.getSample (ch, n), 0.0f);
}

struct MappingCase
{
    float sat, drive, width;
};

class HysteresisMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P (HysteresisMapping, ControlsSetSaturationShapeAndReversibility)
{
    const auto c = GetParam();
    Hysteresis proc;
    setParameter (proc, "sat", c.sat);
    setParameter (proc, "drive", c.drive);
    setParameter (proc, "width", c.width);
    runFromRest (proc, sine (1, blockSize, 1000.0,
                             0.1f)); // prepare jumps the smoothers; one block sets the model

    const auto& s = proc.getState();
    // Saturation lowers Ms from 2 to 0.5. For the case 0.25, 0.8, 0.9: Ms = 0.5 + 1.5 x 0.75 =
    // 1.625, a = 1.625 / 4.81 = 0.338 and c = sqrt (0.1) - 0.01 = 0.306.
    const auto Ms = 0.5 + 1.5 * (1.0 - (double) c.sat);
    EXPECT_NEAR (s.Ms, Ms, 1.0e-6);
    // The tolerance scales with a, which runs from about 0.083 to 200 over these cases; the 0.01
    // in the divisor keeps a finite at zero drive.
    EXPECT_NEAR (s.a, Ms / (0.01 + 6.0 * (double) c.drive), 1.0e-6 * s.a);
    EXPECT_NEAR (s.c, std::sqrt (1.0 - (double) c.width) - 0.01, 1.0e-6);
    // The derived values are compared with the state's own c, Ms and a, so this catches a product
    // left stale when the controls moved the model.
    EXPECT_DOUBLE_EQ (s.nc, 1.0 - s.c);
    EXPECT_DOUBLE_EQ (s.cMsOverA, s.c * s.Ms / s.a);
}

INSTANTIATE_TEST_SUITE_P (Ends, HysteresisMapping,
                          ::testing::Values (MappingCase { 0.5f, 0.5f, 0.5f }, MappingCase { 0.0f, 0.0f, 0.0f }, // Ms 2, a = 100 Ms, c = 0.99
                                             MappingCase { 1.0f, 1.0f, 1.0f }, // Ms 0.5, a = Ms / 6.01, c = -0.01
                                             MappingCase { 0.25f, 0.8f, 0.9f }));

TEST (Hysteresis, WidthAndDriveEnds)
{
    Hysteresis proc;
    setParameter (proc, "width", 1.0f);
    setParameter (proc, "drive", 0.0f);
    runFromRest (proc, sine (1, blockSize, 1000.0, 0.1f));
    EXPECT_NEAR (proc.getState().c, -0.01, 1.0e-9);
    EXPECT_NEAR (proc.getState().a, 100.0 * proc.getState().Ms, 1.0e-9);

    // The same processor goes to the opposite corner. Saturation stays at its default 0.5, so Ms
    // is 1.25 in both halves and a drops from 125 to about 0.208.
    setParameter (proc, "width", 0.0f);
    setParameter (proc, "drive", 1.0f);
    runFromRest (proc, sine (1, blockSize, 1000.0, 0.1f));
    EXPECT_NEAR (proc.getState().c, 0.99, 1.0e-9);
    EXPECT_NEAR (proc.getState().a, proc.getState().Ms / 6.01, 1.0e-9);
}

TEST (Hysteresis, NegatedInputFromRestGivesTheNegatedOutput)
{
    for (const float amplitude : { 0.05f, 0.5f, 2.0f })
    {
        Hysteresis proc;
        setParameter (proc, "drive", 0.8f);
        // Both channels start equal; scaling the second makes the lanes carry different signals,
        // so the symmetry is tested in each lane at its own level.
        auto x = sine (2, 4800, 220.0, amplitude);
        x.applyGain (1, 0, x.getNumSamples(),
                     0.3f); // a second lane with another level
        auto negated = x;
        negated.applyGain (-1.0f);

        // Both runs use one processor, so the second matches only if prepare clears all that the
        // first left in the model and in any filter around it.
        const auto y = runFromRest (proc, x);
        const auto yNeg = runFromRest (proc, negated);
        double energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < x.getNumSamples(); ++n)
            {
                // Bit-exact on purpose: a step that treats the two signs differently, even by one
                // rounding, fails here.
                ASSERT_EQ (yNeg.getSample (ch, n), -y.getSample (ch, n)) << amplitude << " ch " << ch << " n " << n;
                energy += (double) y.getSample (ch, n) * y.getSample (ch, n);
            }
        // An output of all zeros would pass the loop above, so the test also demands some signal.
        EXPECT_GT (energy, 0.0);
    }
}

TEST (Hysteresis, ALoopOfTheFieldGivesAHysteresisLoop)
{
    // Rising and falling through zero field, the magnetisation lags: the two branches differ.
    Hysteresis proc;
    const auto numSamples = 4800;
    const auto y = runFromRest (proc, sine (1, 2 * numSamples, 10.0, 0.5f));
    // One period is 48000 / 10 = 4800 samples and the buffer holds two. The first only moves the
    // model off its initial curve; the readings come from the second, at samples 4800 and 7200.
    const auto period = (int) (fs / 10.0);
    const auto* out = y.getReadPointer (0);
    const auto rising = out[period]; // field 0, rising
    const auto falling = out[period + period / 2]; // field 0, falling
    // The input is at zero in both places, so the sign comes from memory alone: negative after the
    // negative half-wave, positive after the positive one.
    EXPECT_LT (rising, 0.0f);
    EXPECT_GT (falling, 0.0f);
}

TEST (Hysteresis, RunawayGivesZeroAndARestOnBothPolarities)
{
    // Full drive and no width: a field that jumps from -10 to +10 throws the
    // Newton iterations to M = -76 in the first lane and +76 in the mirrored one.
    ferrox::drive::HysteresisState state;
    state.prepare (fs, 1.0f, 0.0f, 0.0f);
    state.setCoefficients (1.0, 0.0, 0.0);

    // The aligned load and store need 16-byte alignment for the pair of doubles.
    alignas (16) double field[2] = { -10.0, 10.0 };
    alignas (16) double out[2];
    state.processSample (Lanes::load_aligned (field)).store_aligned (out);
    // The first step has to stay within the limit, so that the zeros below can only come from the
    // jump in the second step.
    ASSERT_LT (std::abs (out[0]), 20.0);
    ASSERT_LT (std::abs (out[1]), 20.0);

    // Each lane jumps by 20 in opposite directions, which tests the limit for both signs in one
    // call.
    field[0] = 10.0;
    field[1] = -10.0;
    state.processSample (Lanes::load_aligned (field)).store_aligned (out);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[1], 0.0);
    alignas (16) double hd[2];
    // Zero output is not enough: the stored field derivative must be cleared too, or the next
    // sample would start from the runaway.
    state.Hd1.store_aligned (hd);
    EXPECT_EQ (hd[0], 0.0);
    EXPECT_EQ (hd[1], 0.0);

    // Through the processor: never a non-finite sample or one beyond the limit, for either sign.
    for (const float level : { 5.0f, 1.0e6f, std::numeric_limits<float>::max() })
    {
        Hysteresis proc;
        setParameter (proc, "drive", 1.0f);
        setParameter (proc, "sat", 0.0f);
        setParameter (proc, "width", 0.0f);
        juce::AudioBuffer<float> x (2, 2048);
        for (int n = 0; n < 2048; ++n)
        {
            // Channel 0 flips at each sample, while channel 1 repeats one negative and two
            // positive samples. The lanes are therefore not mirror images and can hit the limit at
            // different times.
            x.setSample (0, n, (n & 1) != 0 ? level : -level);
            x.setSample (1, n, (n % 3) != 0 ? level : -level);
        }
        const auto y = runFromRest (proc, x);
        int zeros = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 2048; ++n)
            {
                const auto v = y.getSample (ch, n);
                ASSERT_TRUE (std::isfinite (v)) << level;
                ASSERT_LE (std::abs (v), 20.0f) << level;
                // The bounds alone would also hold if the limit were never reached; the count
                // shows that some samples did come out as zero.
                zeros += v == 0.0f ? 1 : 0;
            }
        EXPECT_GT (zeros, 0) << level;
    }
}

TEST (Hysteresis, MonoEqualsChannelZeroOfIdenticalStereo)
{
    Hysteresis mono, stereo;
    setParameter (mono, "sat", 0.2f);
    setParameter (stereo, "sat", 0.2f);
    const auto yMono = runFromRest (mono, sine (1, 2000, 440.0, 0.8f));
    const auto yStereo = runFromRest (stereo, sine (2, 2000, 440.0, 0.8f));
    // Exact equality means that the content of the second lane, present or not, has no influence
    // on the first.
    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ (yMono.getSample (0, n), yStereo.getSample (0, n)) << n;
}
} // namespace
