// Thrum loaded as a DAW loads it, through JUCE's VST3 hosting: its host
// parameters, bus layouts, latency and audio through the bundle.
#include "ThrumHostFixture.h"

using namespace ferrox::test;


// The list is checked by position as well as by id: nine named parameters first, then 500
// forwarding slots, 9 + 500 = 509. The fixture has already left out the wrapper's bypass, program
// and non-automatable parameters, so an added or reordered plug-in parameter fails here.
TEST_F (ThrumHostTest, Shows509ParametersWithTheirIdsNamesDefaultsAndTexts)
{
    // An ASSERT, because the loops below index params up to 508 and must not run on a shorter
    // list.
    ASSERT_EQ (params.size(), 509u);

    struct Expected
    {
        const char* id;
        const char* name;
        float defaultValue;
        const char* defaultText;
        const char* lowestText;
        const char* highestText;
    };
    // Defaults are normalised. The oversampling factor has five evenly spaced choices, so 0.25 is
    // index 1 of 0 to 4, "2x". The gain range is skewed: 0.5 reads 0.00 dB, although the middle of
    // -72 to 18 would be -27 dB.
    const Expected expected[] = {
        { "os_factor", "Oversampling Factor", 0.25f, "2x", "1x", "16x" },
        { "os_mode", "Oversampling Mode", 0.0f, "Min. Phase", "Min. Phase", "Linear Phase" },
        { "os_render_factor", "Oversampling Factor (render)", 0.25f, "2x", "1x", "16x" },
        { "os_render_mode", "Oversampling Mode (render)", 0.0f, "Min. Phase", "Min. Phase", "Linear Phase" },
        { "os_render_like_realtime", "Oversampling (render like real-time)", 1.0f, "On", "Off", "On" },
        { "mono_mode", "Mode", 0.0f, "Mono", "Mono", "Right" },
        { "in_gain", "In Gain", 0.5f, "0.00 dB", "-72.00 dB", "18.00 dB" },
        { "out_gain", "Out Gain", 0.5f, "0.00 dB", "-72.00 dB", "18.00 dB" },
        { "dry_wet", "Dry/Wet", 1.0f, "100%", "0%", "100%" },
    };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& e = expected[i];
        auto* p = params[i];
        EXPECT_EQ (p->getParameterID(), vst3ParamID (e.id)) << e.id;
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 1.0e-6f) << e.id;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText) << e.id;
        EXPECT_EQ (p->getText (0.0f, 100), e.lowestText) << e.id;
        EXPECT_EQ (p->getText (1.0f, 100), e.highestText) << e.id;
    }
    EXPECT_EQ (params[0]->getNumSteps(), 5);
    // Four modes lie at 0, 1/3, 2/3 and 1, so 2/3 picks the third.
    EXPECT_EQ (params[5]->getText (2.0f / 3.0f, 100), "Left");

    for (int i = 0; i < 500; ++i)
    {
        auto* p = params[9 + (size_t) i];
        EXPECT_EQ (p->getParameterID(), vst3ParamID ("forward_param_" + juce::String (i))) << i;
        EXPECT_EQ (p->getName (100), "Blank") << i;
    }
}

TEST_F (ThrumHostTest, AcceptsMatchingMonoAndStereoLayoutsAndMidi)
{
    const auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (mono, stereo)));
    // Matching input and output is not enough: 5.1 on both sides is refused too.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
    EXPECT_TRUE (plugin->acceptsMidi());
}

TEST_F (ThrumHostTest, ReportsTheOversamplersLatencyAndFollowsAChange)
{
    prepare (2);
    // The reference takes the factor as a power of two: order 1 is the default 2x, and order 3
    // below is 8x.
    EXPECT_EQ (hostLatency(), referenceLatency (1, false));

    setFromText ("os_factor", "8x");
    setFromText ("os_mode", "Linear Phase");
    // The new choices reach the plug-in with the processed audio, so blocks must run before the
    // latency is read again.
    run (2, 2);
    EXPECT_EQ (hostLatency(), referenceLatency (3, true));
}

TEST_F (ThrumHostTest, TheDryPathRoutesByModeAndIsAlignedWithTheLatency)
{
    struct Case
    {
        int numChannels;
        const char* mode;
    };

    // All cases share one plug-in instance, so each sets its mode and prepares its layout afresh.
    for (const auto& c : { Case { 2, "Stereo" }, Case { 2, "Mono" }, Case { 2, "Right" }, Case { 1, "Right" }, Case { 1, "Mono" } })
    {
        setFromText ("dry_wet", "0");
        setFromText ("mono_mode", c.mode);
        prepare (c.numChannels);
        run (c.numChannels, 2); // parameters arrive with the first block; ramps settle
        const auto latency = hostLatency();
        // Taken before run(), which advances the counter. The first outputs are inputs from before
        // start, supplied by the two settling blocks (512 samples).
        const auto start = counter;
        const auto output = run (c.numChannels, 4);

        const auto mode = juce::String (c.mode);
        for (int i = 0; i < output.getNumSamples(); i += 5)
        {
            const auto n = start + i - latency;
            const auto left = sineAt (n, 0);
            const auto right = c.numChannels == 2 ? sineAt (n, 1) : left; // one channel: "right" reads channel 0
            for (int ch = 0; ch < c.numChannels; ++ch)
            {
                // At n = 0 the left input is 0 and the right 0.25 * sin(1.1), about 0.223, so
                // "Mono" expects about 0.111 on each output. With one channel left equals right,
                // and the average is the input itself.
                const auto expected = mode == "Stereo" ? (ch == 0 ? left : right)
                                    : mode == "Mono"   ? 0.5f * (left + right)
                                                       : right;
                ASSERT_NEAR (output.getSample (ch, i), expected, 1.0e-6f) << c.mode << ", " << c.numChannels << " channels, sample " << i;
            }
        }
    }
}

TEST_F (ThrumHostTest, GainsAndTheMixReachTheirExactValues)
{
    setFromText ("dry_wet", "50");
    setFromText ("in_gain", "6");
    setFromText ("out_gain", "-12");
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    // 40 blocks of 256 samples last about 0.21 s at 48 kHz.
    run (2, 40); // past the 0.1 s gain ramps
    const auto latency = hostLatency();
    const auto start = counter;
    const auto output = run (2, 2);

    // The board is empty, so the wet half is silent: half the delayed dry signal remains.
    const auto gain = 0.5f * juce::Decibels::decibelsToGain (6.0f - 12.0f);
    // +6 dB and -12 dB make -6 dB, a factor of about 0.501, and the half mix brings it to about
    // 0.251. Channel 1 has its own phase, so a swapped or summed channel would not match.
    for (int i = 0; i < output.getNumSamples(); i += 3)
        ASSERT_NEAR (output.getSample (1, i), gain * sineAt (start + i - latency, 1), 1.0e-5f) << i;
}

TEST_F (ThrumHostTest, BypassedBlocksAreTheInputDelayedByTheLatency)
{
    setFromText ("os_factor", "16x");
    setFromText ("os_mode", "Linear Phase");
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    run (2, 1); // the new choice arrives with this block and is reported
    const auto latency = hostLatency();
    ASSERT_EQ (latency, referenceLatency (4, true));

    const auto start = counter;
    // The mix is still at its default of 100% wet and the board is empty, so normal processing
    // would give silence: the sine can only come from the bypass path. Its first samples were fed
    // in by the normal block before, so the delay has to carry over from processBlock to
    // processBlockBypassed.
    const auto output = run (2, 4, true);
    for (int i = 0; i < output.getNumSamples(); i += 3)
        ASSERT_FLOAT_EQ (output.getSample (0, i), sineAt (start + i - latency, 0)) << i;
}

TEST_F (ThrumHostTest, TheOutputGuardSilencesABlockWithARunawaySample)
{
    // Fully dry, so the input reaches the output without depending on the empty board.
    setFromText ("dry_wet", "0");
    setFromText ("os_factor", "1x");
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    run (2, 1);

    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        block.setSample (0, i, sineAt (i, 0));
    block.setSample (1, 100, 120.0f);
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);
    // Channel 0 held only a sine of at most 0.25, yet it must be silent too: one runaway sample on
    // either channel mutes the whole block, not just that sample or channel.
    EXPECT_EQ (block.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (block.getMagnitude (1, 0, blockSize), 0.0f);
}
