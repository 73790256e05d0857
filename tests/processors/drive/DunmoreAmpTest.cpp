/*
 * Tests the Dunmore amp processor from the outside: parameter layout, drive gain laws, presence
 * switch, output ceiling and warm-up. The tests that play audio call prepareProcessing first and
 * then feed blocks to processAudio, reading either the samples or the resistance held by a driver
 * stage. Drive is set before preparing, while presence is switched between two blocks to show that
 * it acts without a new prepare. No processor is shared between tests.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/DunmoreAmp.h>

#include <support/ProcessorBench.h>

#include <cmath>

namespace
{
using ferrox::test::setParameter;

constexpr int blockSize = 512;

TEST (DunmoreAmp, LayoutAndIdentity)
{
    DunmoreAmp proc;
    EXPECT_EQ (proc.getName(), "DM Amp");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff09814au);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xfff48239u);
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    const auto& params = proc.getParameters();
    // Stops the test here on a wrong count, since the lines below index params[0] to params[2] and
    // rely on this order.
    ASSERT_EQ (params.size(), 3);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[0])->getParameterID(), "on_off");
    auto* drive = dynamic_cast<ferrox::PercentParameter*> (params[1]);
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getParameterID(), "drive");
    EXPECT_FLOAT_EQ (drive->get(), 0.5f);
    // Saved projects hold this spelling.
    auto* presence = dynamic_cast<ferrox::BoolParameter*> (params[2]);
    ASSERT_NE (presence, nullptr);
    EXPECT_EQ (presence->getParameterID(), "prescence");
    EXPECT_EQ (presence->getName (32), "Prescence");
    EXPECT_FALSE (presence->get());
}

struct DriveCase
{
    // The cases lie on two straight lines: input is -24 + 24 * drive and output is 6 - 12 * drive,
    // both in dB. Drive 0.25 gives -18 and 3.
    float drive, inputDecibels, outputDecibels;
};

class DunmoreAmpDriveLaw : public ::testing::TestWithParam<DriveCase>
{
};

TEST_P (DunmoreAmpDriveLaw, SmallSignalGainFollowsBothGainLaws)
{
    const auto c = GetParam();
    EXPECT_NEAR (DunmoreAmp::inputGainDecibels (c.drive), c.inputDecibels, 1.0e-5f);
    EXPECT_NEAR (DunmoreAmp::outputGainDecibels (c.drive), c.outputDecibels, 1.0e-5f);

    // At small signal the circuit is linear, so the whole gain moves by the sum of both laws against the default.
    const auto gainAt = [] (float drive) {
        // A new processor for each gain, so no capacitor charge from one drive setting reaches the
        // next measurement.
        DunmoreAmp proc;
        setParameter (proc, "drive", drive);
        proc.prepareProcessing (48000.0, blockSize);
        return ferrox::test::steadySineGain (1000.0, 48000.0, blockSize, [&] (juce::AudioBuffer<float>& b) {
            // Brings the tone down to the circuit's nearly linear range. The factor is the same at
            // both drives, so it cancels in the ratio taken below.
            b.applyGain (1.0e-3f);
            proc.processAudio (b);
        });
    };
    // The subtracted pair is what both laws give at the default drive of 0.5. Drive 0 expects (-24
    // + 6) + 12 = -6 dB, drive 0.25 expects -3 dB and drive 1 expects +6 dB.
    const auto expected = (c.inputDecibels + c.outputDecibels) - (-12.0f + 0.0f);
    // The triodes are not perfectly linear even at this level: the ratio lands within 0.75 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gainAt (c.drive) / gainAt (0.5f)), expected, 0.75f);
}

INSTANTIATE_TEST_SUITE_P (DriveValues, DunmoreAmpDriveLaw, ::testing::Values (DriveCase { 0.0f, -24.0f, 6.0f }, DriveCase { 0.25f, -18.0f, 3.0f }, DriveCase { 1.0f, 0.0f, -6.0f }));

TEST (DunmoreAmp, PresenceChangesTheResponseFromTheNextBlock)
{
    DunmoreAmp plain, toggled;
    for (auto* proc : { &plain, &toggled })
        proc->prepareProcessing (48000.0, blockSize);
    EXPECT_FLOAT_EQ (toggled.getDriverStage (0).getPresenceResistance(), ferrox::drive::DunmoreAmpAWDF::presenceOff);

    auto run = [] (DunmoreAmp& proc) {
        auto b = ferrox::test::sineBlock (1, blockSize, 0.05f);
        proc.processAudio (b);
        return b;
    };

    // Both processors must match sample for sample before the switch, so that a later difference
    // can come only from presence.
    auto a0 = run (plain), b0 = run (toggled);
    for (int n = 0; n < blockSize; ++n)
        ASSERT_EQ (a0.getSample (0, n), b0.getSample (0, n));

    setParameter (toggled, "prescence", 1.0f);
    auto a1 = run (plain), b1 = run (toggled);
    EXPECT_FLOAT_EQ (toggled.getDriverStage (0).getPresenceResistance(), ferrox::drive::DunmoreAmpAWDF::presenceOn);
    EXPECT_FLOAT_EQ (toggled.getDriverStage (1).getPresenceResistance(), ferrox::drive::DunmoreAmpAWDF::presenceOff); // mono: channel 1 untouched

    // Compares energies: the squared difference must exceed 1% of the plain output's energy, which
    // is a difference of more than a tenth of its RMS level.
    double diff = 0.0, energy = 0.0;
    for (int n = 0; n < blockSize; ++n)
    {
        diff += std::pow (a1.getSample (0, n) - b1.getSample (0, n), 2.0);
        energy += std::pow (a1.getSample (0, n), 2.0);
    }
    // The bypassed cathode raises the driver's gain: the response changes clearly.
    EXPECT_GT (diff, 0.01 * energy);
}

TEST (DunmoreAmp, OutputIsBoundedByTheTanhStageAndOutputGain)
{
    for (const auto drive : { 0.0f, 1.0f })
    {
        DunmoreAmp proc;
        setParameter (proc, "drive", drive);
        proc.prepareProcessing (48000.0, blockSize);
        const auto outputGain = juce::Decibels::decibelsToGain (DunmoreAmp::outputGainDecibels (drive) + DunmoreAmp::levelTrimDecibels);
        float peak = 0.0f;
        // Forty blocks of 512 samples are about 0.43 s at 48 kHz. The peak is kept over all of
        // them, so the start of the tone counts as well as the steady part.
        for (int b = 0; b < 40; ++b)
        {
            auto x = ferrox::test::sineBlock (2, blockSize, 20.0f);
            proc.processAudio (x);
            peak = juce::jmax (peak, x.getMagnitude (0, blockSize));
        }
        // tanh bounds the stage by 1, then the output gain and the level trim; the first-order high-pass can at most double a bounded signal.
        EXPECT_LE (peak, 2.0f * outputGain) << drive;
        // The lower limit keeps a silent or barely driven output from passing the ceiling check
        // above.
        EXPECT_GT (peak, 0.3f * outputGain) << drive;
    }
}

TEST (DunmoreAmp, WarmUpEndsForABlockSizeOfZero)
{
    DunmoreAmp proc;
    // A warm-up that advances by the prepared block size would never finish with zero, so
    // returning from this call is part of the test. The 256 samples that follow exceed the
    // announced size and still must not allocate.
    proc.prepareProcessing (48000.0, 0);
    auto x = ferrox::test::sineBlock (2, 256, 0.1f);
    EXPECT_EQ (ferrox::test::countAllocations ([&] { proc.processAudio (x); }), 0);
    for (int n = 0; n < 256; ++n)
        ASSERT_TRUE (std::isfinite (x.getSample (0, n)));
}
} // namespace
