/*
 * Checks the tone circuit through its processor: how the tone control ramps, which circuits a
 * block reaches, how netlist edits arrive and at what rate the circuit runs. The fixture gives
 * each test a new processor prepared at 48 kHz and a silent stereo block, while the rate test
 * builds its own processors because it changes the sample rate.
 */
#include <gtest/gtest.h>

#include <thrum/processors/tone/TubeScreamerTone.h>

#include <support/AllocationCounter.h>

#include "ToneFilterTestSupport.h"

namespace
{
struct TubeScreamerToneTest : ::testing::Test
{
    TubeScreamerTone proc;
    juce::AudioBuffer<float> buffer { 2, 480 };

    void SetUp() override
    {
        proc.prepareProcessing (48000.0, 480);
        buffer.clear();
    }
};

TEST_F (TubeScreamerToneTest, IdentityAndNetlist)
{
    EXPECT_EQ (proc.getName(), "TS-Tone");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF2DBA2Du);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFFD5D5D5u);
    EXPECT_EQ (proc.getUIOptions().description, "Virtual analog emulation of the Tube Screamer tone circuit.");

    juce::StringArray names;
    for (const auto& q : proc.getNetlist()->quantities)
        names.add (q.name);
    EXPECT_EQ (names, juce::StringArray ({ "R7", "R8", "R9", "R11", "R12", "C5", "C6", "C7" }));
}

TEST_F (TubeScreamerToneTest, FirstBlockRampsFromToneZeroOverTwentyMilliseconds)
{
    // One block of 480 samples covers half of the 960-sample ramp from 0 toward 0.5.
    proc.processAudio (buffer);
    // The ramp lasts 20 ms, 960 samples at 48 kHz, so after 480 samples the value must lie
    // strictly between its two ends.
    EXPECT_GT (proc.getCircuit (0).RA.wdf.R, 200.0f);
    EXPECT_LT (proc.getCircuit (0).RA.wdf.R, 10000.0f);

    const auto allocations = ferrox::test::countAllocations ([&] { proc.processAudio (buffer); });
    EXPECT_EQ (allocations, 0);
    // The second block of 480 samples completes the ramp, and the value arrives at its target.
    EXPECT_FLOAT_EQ (proc.getCircuit (0).RA.wdf.R, 10000.0f);
}

TEST_F (TubeScreamerToneTest, MonoBlockLeavesTheSecondCircuitAlone)
{
    juce::AudioBuffer<float> mono (1, 480);
    for (int n = 0; n < 480; ++n)
        mono.setSample (0, n, std::sin (0.1f * (float) n));
    proc.processAudio (mono);
    EXPECT_NE (proc.getCircuit (0).RL.wdf.a, 0.0f);
    EXPECT_EQ (proc.getCircuit (1).RL.wdf.a, 0.0f);
    EXPECT_FLOAT_EQ (proc.getCircuit (1).RA.wdf.R, 10000.0f) << "circuit 1's tone legs keep their construction value";
}

TEST_F (TubeScreamerToneTest, NetlistEditReachesBothCircuitsAtTheNextBlock)
{
    // Entry 0 is R7, as the list of names above shows. The value alone is not enough: needsUpdate
    // marks it for the next block, which runs through processAudioBlock here, not processAudio.
    auto& r7 = proc.getNetlist()->quantities[0];
    r7.value = 4700.0f;
    r7.needsUpdate = true;
    proc.processAudioBlock (buffer);
    EXPECT_FLOAT_EQ (proc.getCircuit (0).Vin.wdf.R, 4700.0f);
    EXPECT_FLOAT_EQ (proc.getCircuit (1).Vin.wdf.R, 4700.0f);
}

/**
    Below 80 kHz the circuit runs at twice the rate, so that its treble is
    not pulled down by the discretisation: at 44.1 and 48 kHz the response
    (and the level below the treble) is that of the circuit at 384 kHz.
*/
TEST (TubeScreamerToneRates, LowRatesSoundLikeAHighRate)
{
    const auto gainsAt = [] (double rate, double expectedCircuitRate, float tone)
    {
        TubeScreamerTone proc;
        auto* param = proc.getVTS().getParameter ("tone");
        // The tone is set before preparing and converted first, since the host interface takes
        // normalised values.
        param->setValueNotifyingHost (param->convertTo0to1 (tone));
        proc.prepareProcessing (rate, 480);
        EXPECT_EQ (proc.getCircuitRate(), expectedCircuitRate);
        std::vector<double> gainsDB;
        for (const auto freq : { 100.0, 1000.0, 3000.0, 6400.0, 8000.0 })
            gainsDB.push_back (juce::Decibels::gainToDecibels (ferrox::test::tone::settledSineGain (proc, freq, rate)));
        return gainsDB;
    };

    for (const auto tone : { 0.0f, 0.5f, 1.0f })
    {
        // 384 kHz needs no doubling and serves as the reference. 44.1 kHz has to run at 88.2 kHz,
        // whereas 96 kHz stays as it is.
        const auto reference = gainsAt (384000.0, 384000.0, tone);
        for (const auto& [rate, circuitRate] : { std::pair { 44100.0, 88200.0 }, { 48000.0, 96000.0 }, { 96000.0, 96000.0 } })
        {
            const auto gains = gainsAt (rate, circuitRate, tone);
            for (size_t i = 0; i < gains.size(); ++i)
                EXPECT_NEAR (gains[i], reference[i], 0.25) << "point " << i << " at " << rate << " Hz, tone " << tone;
            // Index 0 is the 100 Hz point, held to a tighter limit than the treble points.
            EXPECT_NEAR (gains[0], reference[0], 0.01) << "the level at 100 Hz, " << rate << " Hz, tone " << tone;
        }
    }
}
} // namespace
