/*
 * Checks how GraphIOStage forms two channels from the host's input, copies a result back to any
 * number of host channels, and reports its latency through a callback. The fixture records each
 * reported latency. A test sets the parameters it needs, calls prepare, and only then routes
 * audio; copyToHost hands back what routeInput stored.
 */
#include <thrum/core/GraphIOStage.h>

#include <support/ParameterHost.h>

#include <gtest/gtest.h>

namespace
{
// Lets the stage add its own parameters, so the IDs it looks up in the host are the ones created
// here.
ParameterList makeGlobalParameters()
{
    ParameterList params;
    GraphIOStage::addParameters (params);
    return params;
}

struct RoutingCase
{
    const char* name;
    GraphIOStage::ChannelMode mode;
    int numHostChannels;
    float expectedLeft;  // host channels hold 1 (left) and 3 (right)
    float expectedRight;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages, not
// the raw bytes of the struct.
void PrintTo (const RoutingCase& routingCase, std::ostream* os) { *os << routingCase.name; }

class GraphIOStageTest : public ::testing::Test
{
protected:
    // The member order matters: the stage uses the host's parameters and its callback appends to
    // latencies, so both must be built before it and destroyed after it.
    ferrox::test::ParameterHost host { makeGlobalParameters() };
    std::vector<int> latencies;
    GraphIOStage stage { host.vts, [this] (int latency) { latencies.push_back (latency); } };
};

class GraphIOStageRouting : public GraphIOStageTest,
                            public ::testing::WithParamInterface<RoutingCase>
{
};
} // namespace

TEST_P (GraphIOStageRouting, FormsTwoChannelsFromTheHostChannelsByMode)
{
    const auto& routing = GetParam();
    host.setPlainValue (GraphIOStage::channelModeID, (float) routing.mode);
    stage.prepare (48000.0, 16);

    juce::AudioBuffer<float> hostBuffer (routing.numHostChannels, 16);
    // Different levels make each mode recognisable: the average of 1 and 3 is 2, which neither
    // channel holds. With no host channels the loop fills nothing.
    for (int ch = 0; ch < routing.numHostChannels; ++ch)
        juce::FloatVectorOperations::fill (hostBuffer.getWritePointer (ch), ch == 0 ? 1.0f : 3.0f, 16);

    stage.routeInput (hostBuffer);

    const auto& routed = stage.getHostRateBuffer();
    // Two channels are expected even from a host with one or none. Checked with ASSERT, since the
    // samples below are read by index.
    ASSERT_EQ (routed.getNumChannels(), 2);
    ASSERT_EQ (routed.getNumSamples(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ (routed.getSample (0, i), routing.expectedLeft);
        EXPECT_FLOAT_EQ (routed.getSample (1, i), routing.expectedRight);
    }
}

// A single host channel is passed on at full level in Mono mode, so 1 stays 1 and is not halved,
// and Right falls back to channel 0. The names become test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Modes, GraphIOStageRouting,
                          ::testing::Values (RoutingCase { "stereo_two_channels", GraphIOStage::ChannelMode::Stereo, 2, 1.0f, 3.0f },
                                             RoutingCase { "mono_two_channels_averages", GraphIOStage::ChannelMode::Mono, 2, 2.0f, 2.0f },
                                             RoutingCase { "left_two_channels", GraphIOStage::ChannelMode::Left, 2, 1.0f, 1.0f },
                                             RoutingCase { "right_two_channels", GraphIOStage::ChannelMode::Right, 2, 3.0f, 3.0f },
                                             RoutingCase { "stereo_one_channel", GraphIOStage::ChannelMode::Stereo, 1, 1.0f, 1.0f },
                                             RoutingCase { "mono_one_channel_at_unity", GraphIOStage::ChannelMode::Mono, 1, 1.0f, 1.0f },
                                             RoutingCase { "left_one_channel", GraphIOStage::ChannelMode::Left, 1, 1.0f, 1.0f },
                                             RoutingCase { "right_one_channel_reads_channel_0", GraphIOStage::ChannelMode::Right, 1, 1.0f, 1.0f },
                                             RoutingCase { "no_host_channels_is_silence", GraphIOStage::ChannelMode::Mono, 0, 0.0f, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (GraphIOStageTest, ReportsTheLatencyAtPrepareAndMarksItselfPrepared)
{
    EXPECT_FALSE (stage.isPrepared());
    EXPECT_EQ (stage.getProcessingFactor(), 1);

    // Chosen before prepare so that the first report already reflects it. Its latency is above
    // zero, so a callback that merely passed 0 would fail.
    host.setPlainValue ("os_mode", 1.0f);
    stage.prepare (48000.0, 64);

    ASSERT_EQ (latencies.size(), 1u);
    EXPECT_EQ (latencies[0], stage.getOversampling().currentLatencySamples());
    EXPECT_GT (latencies[0], 0);
    EXPECT_TRUE (stage.isPrepared());
    EXPECT_EQ (stage.getProcessingFactor(), 2);
}

TEST_F (GraphIOStageTest, ReportsAChangedChoiceOnTheMessageThreadAtOnce)
{
    stage.prepare (48000.0, 64);
    // Drops the report made by prepare, leaving only the one caused by the new choice.
    latencies.clear();

    host.setPlainValue ("os_factor", 0.0f);
    // The first call finds the changed choice, switches and reports. The second finds nothing new,
    // so it returns false and sends no further report. The message loop is not run, so the
    // callback must come from within the call.
    EXPECT_TRUE (stage.selectOversampler());
    EXPECT_FALSE (stage.selectOversampler());
    EXPECT_EQ (latencies, std::vector<int> { 0 });
}

TEST_F (GraphIOStageTest, CopiesAOneChannelResultToEveryHostChannelAndAStereoResultAlternately)
{
    host.setPlainValue (GraphIOStage::channelModeID, (float) GraphIOStage::ChannelMode::Stereo);
    stage.prepare (48000.0, 8);

    juce::AudioBuffer<float> input (2, 8);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 1.0f, 8);
    juce::FloatVectorOperations::fill (input.getWritePointer (1), 3.0f, 8);
    stage.routeInput (input);

    juce::AudioBuffer<float> host4 (4, 8);
    host4.clear();
    // With two result channels, host channel ch takes channel ch % 2, so channels 2 and 3 repeat 0
    // and 1.
    stage.copyToHost (host4, 2);
    EXPECT_FLOAT_EQ (host4.getSample (0, 3), 1.0f);
    EXPECT_FLOAT_EQ (host4.getSample (1, 3), 3.0f);
    EXPECT_FLOAT_EQ (host4.getSample (2, 3), 1.0f);
    EXPECT_FLOAT_EQ (host4.getSample (3, 3), 3.0f);

    // Channels 1 and 3 still hold 3 from the copy above, so reading 1 everywhere proves that they
    // were overwritten.
    stage.copyToHost (host4, 1);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FLOAT_EQ (host4.getSample (ch, 3), 1.0f) << ch;

    // A result claiming more channels than there are never reads past them.
    stage.copyToHost (host4, 7);
    // The count is limited to the two channels present, so host channel 3 takes 3 % 2 = 1, the
    // right channel.
    EXPECT_FLOAT_EQ (host4.getSample (3, 3), 3.0f);
}
