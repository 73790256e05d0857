#include <gtest/gtest.h>

#include <thrum/processors/tone/TubeScreamerTone.h>

#include <support/AllocationCounter.h>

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
    EXPECT_GT (proc.getCircuit (0).RA.wdf.R, 200.0f);
    EXPECT_LT (proc.getCircuit (0).RA.wdf.R, 10000.0f);

    const auto allocations = ferrox::test::countAllocations ([&] { proc.processAudio (buffer); });
    EXPECT_EQ (allocations, 0);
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
    auto& r7 = proc.getNetlist()->quantities[0];
    r7.value = 4700.0f;
    r7.needsUpdate = true;
    proc.processAudioBlock (buffer);
    EXPECT_FLOAT_EQ (proc.getCircuit (0).Vin.wdf.R, 4700.0f);
    EXPECT_FLOAT_EQ (proc.getCircuit (1).Vin.wdf.R, 4700.0f);
}
} // namespace
