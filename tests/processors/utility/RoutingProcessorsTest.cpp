/*
 * Runs a stereo splitter, a stereo merger and a mixer inside a processor graph and compares the
 * settled samples with hand-computed values. The input is constant, 10 left and 20 right, so
 * results can be read at any settled sample and mostly compared exactly. Tests wire cables first,
 * then set parameters and run blocks; values come either from the graph's output block or from a
 * processor's own output buffer. Several cases reuse one graph, so state left by an earlier step
 * carries into the next.
 */
#include <support/ProcessorBench.h>

#include <graph/GraphTestProcessor.h>

#include <thrum/processors/utility/Mixer.h>
#include <thrum/processors/utility/StereoMerger.h>
#include <thrum/processors/utility/StereoSplitter.h>

using namespace ferrox::test;

namespace
{
/**
    Routing processors in a real graph: the input block holds 10 on the left
    and 20 on the right (the left alone when mono).
*/
class RoutingTest : public ferrox::test::GraphTest
{
protected:
    /** Runs enough blocks for every 10 ms fade-in to finish; returns the last block's result. */
    std::pair<float, float> settledOutput (bool isStereo)
    {
        for (int b = 0; b < 10; ++b)
            EXPECT_TRUE (runBlock (isStereo));
        // The last sample of the last block is the one furthest from any fade that a new cable or
        // parameter value started.
        return { block.getSample (0, blockSize - 1), block.getSample (1, blockSize - 1) };
    }
};

using LR = std::pair<float, float>;
} // namespace

TEST_F (RoutingTest, SplitterThenMergerInMidSideRestoresLeftAndRight)
{
    auto* splitter = addReal<StereoSplitter>();
    auto* merger = addReal<StereoMerger>();
    // Mode 1 is mid/side. The splitter sends 10 + 20 = 30 and 10 - 20 = -10; the merger halves sum
    // and difference, giving (30 - 10) / 2 = 10 and (30 + 10) / 2 = 20.
    setParameter (*splitter, "mode", 1.0f);
    setParameter (*merger, "mode", 1.0f);
    connect (input(), 0, splitter, 0);
    connect (splitter, 0, merger, 0);
    connect (splitter, 1, merger, 1);
    connect (merger, 0, output(), 0);

    EXPECT_EQ (settledOutput (true), (LR { 10.0f, 20.0f }));

    // In left/right the same pair halves both sides.
    setParameter (*splitter, "mode", 0.0f);
    setParameter (*merger, "mode", 0.0f);
    EXPECT_EQ (settledOutput (true), (LR { 5.0f, 10.0f }));
}

TEST_F (RoutingTest, SplitterTruthTable)
{
    auto* splitter = addReal<StereoSplitter>();
    connect (input(), 0, splitter, 0);
    for (int port = 0; port < 2; ++port)
    {
        auto* sink = add ("Sink " + juce::String (port)); // a processor with no cable out is not run
        sink->readOnly = true;
        connect (splitter, port, sink, 0);
    }
    struct Case
    {
        // first and second are the values expected at output ports 0 and 1; stereo chooses the
        // input block's layout.
        bool stereo;
        float mode;
        float first, second;
    };
    for (const auto& c : { Case { true, 0.0f, 10.0f, 20.0f },   // left, right
                           Case { true, 1.0f, 30.0f, -10.0f },  // L + R, L - R, unscaled
                           Case { false, 0.0f, 10.0f, 10.0f },  // mono to both
                           Case { false, 1.0f, 10.0f, 0.0f } }) // mono mid, no side
    {
        setParameter (*splitter, "mode", c.mode);
        // One block is enough, as the values are read at the splitter's own outputs and not at the
        // end of the chain.
        ASSERT_TRUE (runBlock (c.stereo));
        EXPECT_EQ (splitter->getOutputBuffer (0)->getSample (0, 3), c.first) << c.stereo << c.mode;
        EXPECT_EQ (splitter->getOutputBuffer (1)->getSample (0, 3), c.second) << c.stereo << c.mode;
    }

    // Bypassed it always splits left and right.
    setParameter (*splitter, "on_off", 0.0f);
    // The mode is still 1 from the last case, so 20 on the second port, not the side value -10,
    // shows that bypass ignores the mode.
    ASSERT_TRUE (runBlock (true));
    EXPECT_EQ (splitter->getOutputBuffer (1)->getSample (0, 3), 20.0f);

    EXPECT_EQ (splitter->getPortName (0, false), "Left/Mid Output");
    EXPECT_EQ (splitter->getPortName (1, false), "Right/Side Output");
}

TEST_F (RoutingTest, MergerTruthTableWithOneOrBothInputs)
{
    auto* merger = addReal<StereoMerger>();
    connect (merger, 0, output(), 0);
    struct Case
    {
        // left and right say which merger inputs get a cable, not which channels carry signal.
        bool left, right;
        float mode;
        LR expected;
    };
    // A stereo block into a merger input is first averaged: 15.
    for (const auto& c : { Case { true, true, 0.0f, { 7.5f, 7.5f } },
                           Case { true, false, 0.0f, { 15.0f, 0.0f } },
                           Case { false, true, 0.0f, { 0.0f, 15.0f } },
                           Case { true, true, 1.0f, { 15.0f, 0.0f } },
                           Case { true, false, 1.0f, { 15.0f, 15.0f } },
                           Case { false, true, 1.0f, { 15.0f, -15.0f } } })
    {
        // Both cables go before each case, so the result depends on that case's flags alone. With
        // both inputs the merger halves its result; a lone input keeps its full level, so a lone
        // side of 15 gives 15 and -15.
        chain.removeConnection ({ input(), 0, merger, 0 });
        chain.removeConnection ({ input(), 0, merger, 1 });
        if (c.left)
            connect (input(), 0, merger, 0);
        if (c.right)
            connect (input(), 0, merger, 1);
        setParameter (*merger, "mode", c.mode);
        EXPECT_EQ (settledOutput (true), c.expected) << c.left << c.right << c.mode;
    }

    EXPECT_EQ (merger->getPortName (0, true), "Left/Mid Input");
    EXPECT_EQ (merger->getPortName (1, true), "Right/Side Input");
}

TEST_F (RoutingTest, MixerSumsItsConnectedInputsThroughTheirGains)
{
    auto* mixer = addReal<Mixer>();
    connect (mixer, 0, output(), 0);
    EXPECT_EQ (settledOutput (true), (LR { 0.0f, 0.0f })) << "nothing connected: silence";

    // One input at its default gain must come through unchanged: the default is unity and the sum
    // is not divided by the number of ports.
    connect (input(), 0, mixer, 2);
    const auto single = settledOutput (true);
    EXPECT_FLOAT_EQ (single.first, 10.0f);
    EXPECT_FLOAT_EQ (single.second, 20.0f);

    for (int port = 0; port < 4; ++port)
    {
        // -18 dB is a gain of about 0.126, so four equal inputs give 4 * 10 * 0.126, about 5.04,
        // on the left and twice that on the right.
        setParameter (*mixer, "gain" + juce::String (port), -18.0f);
        // Port 2 already has its cable from the step above.
        if (port != 2)
            connect (input(), 0, mixer, port);
    }
    const auto all = settledOutput (true);
    const auto g = juce::Decibels::decibelsToGain (-18.0f);
    EXPECT_NEAR (all.first, 4.0f * 10.0f * g, 1.0e-4f);
    EXPECT_NEAR (all.second, 4.0f * 20.0f * g, 1.0e-4f);

    setParameter (*mixer, "on_off", 0.0f);
    // All four gains are still at -18 dB, so exactly 10 and 20 show that bypass applies neither
    // the gains nor the sum.
    EXPECT_EQ (settledOutput (true), (LR { 10.0f, 20.0f })) << "bypass passes the lowest connected input";

    EXPECT_EQ (mixer->getPortName (3, true), "Channel 4 Input");
}

TEST_F (RoutingTest, MixerPutsAMonoInputOnBothSidesOfAStereoSum)
{
    auto* splitter = addReal<StereoSplitter>(); // left/right: two mono signals, 10 and 20
    auto* mixer = addReal<Mixer>();
    connect (input(), 0, splitter, 0);
    connect (splitter, 0, mixer, 0); // mono 10
    connect (input(), 0, mixer, 1);  // stereo 10 / 20
    connect (mixer, 0, output(), 0);

    // Left is 10 + 10 and right is 10 + 20: the mono signal reaches both sides at full level, not
    // split between them.
    const auto out = settledOutput (true);
    EXPECT_FLOAT_EQ (out.first, 20.0f);
    EXPECT_FLOAT_EQ (out.second, 30.0f);
    // The sum is stereo although the lowest connected port carries a mono signal.
    EXPECT_EQ (chain.getResultNumChannels(), 2);
}
