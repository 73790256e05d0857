/*
 * Exercises a tube amplifier processor from the outside, through its parameters, its two gains,
 * the audio it returns and the last output of each channel's circuit. A typical test sets the
 * drive, prepares the processor, which also runs the circuits to their rest state, and then passes
 * blocks through it. Each test builds its own processor, so no circuit state leaks from one case
 * to the next. Some limits sit at 1.0e-20 and not at 0, because the circuit keeps a tiny residue
 * at rest.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/TubeAmp.h>

#include <dsp/SineFit.h>
#include <support/ProcessorBench.h>

#include <cmath>
#include <functional>

namespace
{
using ferrox::test::setParameter;

// At 48 kHz a block lasts 512 / 48000 s = 10.67 ms, a little longer than a 10 ms ramp of 480
// samples. The drive law test needs this: with fewer than 480 samples the gains would still be on
// their way.
constexpr int blockSize = 512;

TEST (TubeAmp, LayoutAndIdentity)
{
    TubeAmp proc;
    EXPECT_EQ (proc.getName(), "Dirty Tube");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff007fbfu);
    EXPECT_EQ (proc.getUIOptions().powerColour, ProcessorUIOptions().powerColour);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog model of an old tube amplifier.");

    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 2);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[0])->getParameterID(), "on_off");
    auto* drive = dynamic_cast<ferrox::PercentParameter*> (params[1]);
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getParameterID(), "drive");
    EXPECT_EQ (drive->getName (32), "Drive");
    EXPECT_FLOAT_EQ (drive->get(), 0.5f);
}

struct DriveCase
{
    float drive, inputGain, outputGain;
};

// Empty on purpose: TEST_P needs a fixture type that carries the parameter type.
class TubeAmpDriveLaw : public ::testing::TestWithParam<DriveCase>
{
};

TEST_P (TubeAmpDriveLaw, GainsFollowTheEighthPowerOfTheDrive)
{
    const auto c = GetParam();
    EXPECT_NEAR (TubeAmp::inputGainFor (c.drive), c.inputGain, 1.0e-6f);
    EXPECT_NEAR (TubeAmp::outputGainFor (c.drive), c.outputGain, 1.0e-6f);

    // The processor ramps to them within the 10 ms of a block.
    TubeAmp proc;
    setParameter (proc, "drive", c.drive);
    proc.prepareProcessing (48000.0, blockSize);
    auto x = ferrox::test::sineBlock (1, blockSize, 0.1f);
    proc.processAudio (x);
    EXPECT_NEAR (proc.getInputGain(), c.inputGain, 1.0e-6f);
    EXPECT_NEAR (proc.getOutputGain(), c.outputGain, 1.0e-6f);
}

// The expected values follow input = 5.9 d^8 + 0.1 and output = 1 / (5 d^8 + 1). At d = 0.5, d^8
// is 1/256, so the gains are about 0.1230 and 0.9808: half the knob's travel changes almost
// nothing, and most of the rise to 6 comes near the top.
INSTANTIATE_TEST_SUITE_P (Ends, TubeAmpDriveLaw,
                          ::testing::Values (DriveCase { 0.0f, 0.1f, 1.0f }, DriveCase { 1.0f, 6.0f, 1.0f / 6.0f },
                                             DriveCase { 0.5f, 5.9f / 256.0f + 0.1f, 1.0f / (5.0f / 256.0f + 1.0f) }));

TEST (TubeAmp, SilenceSettlesToSilenceForAnyBlockSize)
{
    for (const int prepareBlock : { 512, 1, 0 }) // the settling run must end for a block size of 0
    {
        TubeAmp proc;
        proc.prepareProcessing (48000.0, prepareBlock);
        // Only 64 samples are run and the check starts at the first one, so the settling has to be
        // complete when prepareProcessing returns.
        juce::AudioBuffer<float> silence (2, 64);
        silence.clear();
        proc.processAudio (silence);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 64; ++n)
                ASSERT_LT (std::abs (silence.getSample (ch, n)), 1.0e-20f) << prepareBlock; // the diode's rest residue
    }
}

TEST (TubeAmp, DistortsAndStaysFiniteOverATortureTable)
{
    // Each signal is a function of the running sample index, so the shapes keep their length in
    // samples at both rates: the square's period of 48 samples is 918.75 Hz at 44.1 kHz and 4 kHz
    // at 192 kHz. The tiny sine is still a normal float, but its square, near 1.0e-40, is
    // subnormal.
    const std::vector<std::pair<const char*, std::function<float (int)>>> signals {
        { "full-scale square", [] (int n) { return (n / 24) % 2 == 0 ? 1.0f : -1.0f; } },
        { "loud sine", [] (int n) { return 20.0f * std::sin (0.13f * (float) n); } },
        { "DC step", [] (int n) { return n < 1000 ? 0.0f : 1.0f; } },
        { "impulses", [] (int n) { return n % 997 == 0 ? 50.0f : 0.0f; } },
        { "tiny sine", [] (int n) { return 1.0e-20f * std::sin (0.01f * (float) n); } },
    };

    for (const double rate : { 44100.0, 192000.0 })
        for (const float drive : { 0.0f, 1.0f })
            for (const auto& [name, signal] : signals)
            {
                TubeAmp proc;
                setParameter (proc, "drive", drive);
                proc.prepareProcessing (rate, blockSize);
                juce::AudioBuffer<float> x (2, 8192);
                for (int n = 0; n < x.getNumSamples(); ++n)
                    for (int ch = 0; ch < 2; ++ch)
                        x.setSample (ch, n, signal (n));
                ferrox::test::processInBlocks (proc, x, blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < x.getNumSamples(); ++n)
                        ASSERT_TRUE (std::isfinite (x.getSample (ch, n)) && std::abs (x.getSample (ch, n)) < 100.0f)
                            << name << " at " << rate << " Hz, drive " << drive << ", sample " << n;
            }
}

TEST (TubeAmp, ComesToRestAfterASignal)
{
    // Without the source's dead zone the feedback loop rings at Nyquist near -90 dB for ever.
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const float amplitude : { 0.01f, 0.5f, 1.0f })
        {
            TubeAmp proc;
            setParameter (proc, "drive", 1.0f);
            proc.prepareProcessing (rate, blockSize);
            // A quarter of a second of tone is followed by half a second of silence. The check
            // covers the last quarter only, which leaves the circuit a quarter to decay. The cast
            // binds before the division, so 22050 Hz gives 5512 samples.
            const auto numSamples = (int) rate / 4;
            const auto s = ferrox::test::makeSine (numSamples, 440.0 / rate, amplitude);
            juce::AudioBuffer<float> x (1, 3 * numSamples);
            x.clear();
            x.copyFrom (0, 0, s.data(), numSamples);
            ferrox::test::processInBlocks (proc, x, blockSize);
            for (int n = 2 * numSamples; n < 3 * numSamples; ++n)
                ASSERT_LT (std::abs (x.getSample (0, n)), 1.0e-20f) << rate << " Hz, amplitude " << amplitude << ", sample " << n;
        }
}

TEST (TubeAmp, MonoBlockUsesOnlyTheFirstCircuit)
{
    TubeAmp proc;
    proc.prepareProcessing (48000.0, blockSize);
    // Taken after the settling run, so the exact comparison below shows that not one sample went
    // through the second circuit.
    const auto before = proc.getCircuit (1).getLastOutput();
    auto x = ferrox::test::sineBlock (1, blockSize, 0.5f);
    proc.processAudio (x);
    EXPECT_EQ (proc.getCircuit (1).getLastOutput(), before);
    EXPECT_NE (proc.getCircuit (0).getLastOutput(), before);
}
} // namespace
