/*
 * Checks how oversampling parameters are created and how they pick one of a set of ready-built
 * oversamplers. The parameters live in the host; prepareToPlay() builds the oversamplers and
 * selects one, and selectOversampler() then compares the parameters with the current selection and
 * returns whether it changed. With all five factors offered, the selection index is mode * 5 +
 * factor index, so 0 to 4 are minimum phase and 5 to 9 linear phase. Offline rendering can follow
 * a second pair of parameters.
 */
#include <thrum/core/VariableOversampling.h>

#include <support/ParameterHost.h>

#include <gtest/gtest.h>

namespace
{
using ferrox::OversamplingFactor;
using ferrox::OversamplingMode;
using Oversampling = ferrox::VariableOversampling<float>;

// The real-time and render pairs both default to 2x minimum phase, and rendering like real-time
// starts switched on.
ParameterList makeOversamplingParameters()
{
    ParameterList params;
    Oversampling::addParameters (params, "os", OversamplingFactor::x2, OversamplingMode::MinPhase, true);
    return params;
}

class VariableOversamplingTest : public ::testing::Test
{
protected:
    // The index is a position in the parameter's list, not the factor itself: index 2 of
    // "os_factor" means 4x.
    void setChoice (const char* id, int index) { host.setPlainValue (id, (float) index); }

    // Declared before oversampling, which is built from host.vts and so has to be destroyed first.
    ferrox::test::ParameterHost host { makeOversamplingParameters() };
    Oversampling oversampling { host.vts, "os", true };
};
} // namespace

TEST (VariableOversamplingParameters, AreAddedWithTheirIdsNamesChoicesAndDefaults)
{
    // The order matters: four choice parameters come first and the on/off parameter last, and the
    // checks below reach them by position.
    const auto params = makeOversamplingParameters();
    ASSERT_EQ (params.size(), 5u);

    struct Expected
    {
        const char* id;
        const char* name;
        juce::StringArray choices;
        int defaultIndex;
    };
    const juce::StringArray factors { "1x", "2x", "4x", "8x", "16x" };
    const juce::StringArray modes { "Min. Phase", "Linear Phase" };
    const Expected expected[] = {
        { "os_factor", "Oversampling Factor", factors, 1 },
        { "os_mode", "Oversampling Mode", modes, 0 },
        { "os_render_factor", "Oversampling Factor (render)", factors, 1 },
        { "os_render_mode", "Oversampling Mode (render)", modes, 0 },
    };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (params[i].get());
        // Stops the test here when the type is wrong, since the lines below dereference the
        // pointer.
        ASSERT_NE (choice, nullptr) << i;
        EXPECT_EQ (choice->paramID, expected[i].id);
        EXPECT_EQ (choice->name, expected[i].name);
        EXPECT_EQ (choice->choices, expected[i].choices);
        EXPECT_EQ (choice->getIndex(), expected[i].defaultIndex);
        EXPECT_EQ (choice->getVersionHint(), 100);
    }

    auto* likeRealtime = dynamic_cast<juce::AudioParameterBool*> (params[4].get());
    ASSERT_NE (likeRealtime, nullptr);
    EXPECT_EQ (likeRealtime->paramID, "os_render_like_realtime");
    EXPECT_EQ (likeRealtime->name, "Oversampling (render like real-time)");
    EXPECT_TRUE (likeRealtime->get());
    EXPECT_EQ (likeRealtime->getVersionHint(), 100);
}

TEST (VariableOversamplingParameters, OfferOnlyTheGivenFactorsAndLeaveOutRenderOptionsOnRequest)
{
    ParameterList params;
    // The false leaves out the three render parameters, so two remain. The default is stored as a
    // position in the shortened list: x8 is index 1 here, but would be index 3 among all five
    // factors.
    Oversampling::addParameters (params, "x", OversamplingFactor::x8, OversamplingMode::LinearPhase, false,
                                 { OversamplingFactor::x1, OversamplingFactor::x8 });
    ASSERT_EQ (params.size(), 2u);

    auto* factor = dynamic_cast<juce::AudioParameterChoice*> (params[0].get());
    EXPECT_EQ (factor->paramID, "x_factor");
    EXPECT_EQ (factor->choices, (juce::StringArray { "1x", "8x" }));
    EXPECT_EQ (factor->getIndex(), 1);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (params[1].get())->getIndex(), 1);

    // A value outside the known factors gives an empty label.
    EXPECT_EQ (Oversampling::getFactorLabel (static_cast<OversamplingFactor> (7)), juce::String());
}

// Until the first prepare, the queries answer as if there were no oversampling: factor 1, no
// latency and a 48000 Hz rate, with a null oversampler.
TEST_F (VariableOversamplingTest, HasNoOversamplerBeforeThePrepare)
{
    EXPECT_EQ (oversampling.currentOversampler(), nullptr);
    EXPECT_EQ (oversampling.currentFactor(), 1);
    EXPECT_EQ (oversampling.currentLatencySamples(), 0);
    EXPECT_FLOAT_EQ (oversampling.getSampleRate(), 48000.0f);
}

TEST_F (VariableOversamplingTest, PrepareBuildsTenOversamplersAndSelectsTheDefaultMinimumPhase2x)
{
    auto rebuiltCount = 0;
    // Connected before the prepare, because the signal fires during that call.
    oversampling.rebuilt.connect ([&rebuiltCount] { ++rebuiltCount; });

    oversampling.prepareToPlay (44100.0, 256);

    EXPECT_EQ (rebuiltCount, 1);
    // Two filter modes times five factors. Index 1 is mode 0 with factor index 1, which is 2x.
    EXPECT_EQ (oversampling.getOversamplers().size(), 10u);
    EXPECT_EQ (oversampling.getCurrentIndex(), 1);
    EXPECT_EQ (oversampling.currentFactor(), 2);
    EXPECT_FLOAT_EQ (oversampling.getSampleRate(), 44100.0f);
    // The prepare has already made the selection, so the first block finds no change to report.
    EXPECT_FALSE (oversampling.selectOversampler());
}

TEST_F (VariableOversamplingTest, EveryChoiceHasTheFactorAndLatencyOfTheMatchingJuceOversampler)
{
    oversampling.prepareToPlay (48000.0, 128);

    using Filter = juce::dsp::Oversampling<float>::FilterType;
    for (int mode = 0; mode < 2; ++mode)
    {
        for (int order = 0; order <= 4; ++order)
        {
            setChoice ("os_mode", mode);
            setChoice ("os_factor", order);
            oversampling.selectOversampler();

            // JUCE takes the factor as a power of two, so order 3 means 8x. The last two arguments
            // ask for maximum quality and whole-sample latency; without the latter the reference
            // could report a fractional delay that the cast below would cut off.
            juce::dsp::Oversampling<float> reference (2, (size_t) order,
                                                      mode == 1 ? Filter::filterHalfBandFIREquiripple : Filter::filterHalfBandPolyphaseIIR,
                                                      true, true);
            reference.initProcessing (128); // integer latency is settled here
            // For mode 1 and order 3 this expects index 8 and factor 8.
            EXPECT_EQ (oversampling.getCurrentIndex(), mode * 5 + order);
            EXPECT_EQ (oversampling.currentFactor(), 1 << order);
            EXPECT_EQ (oversampling.currentLatencySamples(), (int) reference.getLatencyInSamples()) << "mode " << mode << ", order " << order;
        }
    }

    // The loop ends on 16x linear phase, so this also shows that the latency falls back to zero on
    // the return to 1x.
    setChoice ("os_mode", 0);
    setChoice ("os_factor", 0);
    oversampling.selectOversampler();
    EXPECT_EQ (oversampling.currentLatencySamples(), 0);
}

TEST_F (VariableOversamplingTest, ReportsAChangeOnceAtTheFirstBlockAfterIt)
{
    oversampling.prepareToPlay (48000.0, 64);

    setChoice ("os_factor", 2);
    EXPECT_TRUE (oversampling.selectOversampler());
    // The call above took over the new choice, so the same parameters now count as unchanged.
    EXPECT_FALSE (oversampling.selectOversampler());
    EXPECT_EQ (oversampling.currentFactor(), 4);

    // Two parameters change before one call, which reports them together and lands on 1 * 5 + 4 =
    // 9.
    setChoice ("os_mode", 1);
    setChoice ("os_factor", 4);
    EXPECT_TRUE (oversampling.selectOversampler());
    EXPECT_EQ (oversampling.getCurrentIndex(), 9);
}

TEST_F (VariableOversamplingTest, OfflineRenderingUsesTheRenderChoiceUnlessItShouldRenderLikeRealTime)
{
    oversampling.prepareToPlay (48000.0, 64);
    // The two pairs are set apart on purpose: real-time gives 1 * 5 + 4 = 9 and render gives 0 * 5
    // + 3 = 3, so the index tells which pair was used.
    setChoice ("os_mode", 1);
    setChoice ("os_factor", 4);
    setChoice ("os_render_factor", 3);
    setChoice ("os_render_mode", 0);
    oversampling.selectOversampler();
    EXPECT_EQ (oversampling.getCurrentIndex(), 9);

    host.setNonRealtime (true);
    EXPECT_FALSE (oversampling.selectOversampler()); // render like real-time is on
    EXPECT_EQ (oversampling.getCurrentIndex(), 9);

    host.setPlainValue ("os_render_like_realtime", 0.0f);
    EXPECT_TRUE (oversampling.selectOversampler());
    EXPECT_EQ (oversampling.getCurrentIndex(), 3);

    // A prepare goes back to the real-time choice; the next offline block switches again.
    oversampling.prepareToPlay (48000.0, 64);
    // The host is still offline here, so index 9 shows that the prepare doesn't look at the render
    // pair.
    EXPECT_EQ (oversampling.getCurrentIndex(), 9);
    EXPECT_TRUE (oversampling.selectOversampler());
    EXPECT_EQ (oversampling.getCurrentIndex(), 3);
}
