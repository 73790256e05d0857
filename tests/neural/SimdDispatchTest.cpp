/*
 * Tests the model that holds either an SSE or an AVX build of one LSTM and forwards calls to it.
 * It starts with SSE, and selectBuild() or useAvxBuild() can replace that with a new AVX build.
 * The replacement doesn't take over weights, so the build has to be chosen before the weights are
 * loaded, then prepare() and processBlock() follow.
 */
#include "NeuralTestHelpers.h"

#include <thrum/neural/SimdDispatchedModel.h>

using namespace ferrox::neural;
using namespace ferrox::neural::test;

namespace
{
/** Collects the lines written to the framework log while it exists. */
struct CapturedLog : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    // Leaves no logger installed rather than restoring an earlier one, so two of these must not
    // overlap: the end of one would stop the other's capture.
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

using Dispatched = DispatchedLstmModel<LstmModel1x40>;
} // namespace

TEST (SimdDispatchedModel, ChoosesTheBuildByProcessorFeatures)
{
    struct Row
    {
        CpuFeatures features;
        Dispatched::Build expected;
    };
    const Row table[] = {
        { { false, false }, Dispatched::Build::sse },
        { { true, false }, Dispatched::Build::sse }, // AVX without FMA3 keeps SSE
        { { false, true }, Dispatched::Build::sse },
        { { true, true }, Dispatched::Build::avx },
    };

    for (const auto& row : table)
    {
        // Must exist before selectBuild(), which writes the line checked below. A new one for each
        // row keeps earlier lines out.
        CapturedLog log;
        Dispatched model;
        EXPECT_EQ (model.getActiveBuild(), Dispatched::Build::sse);
        model.selectBuild (row.features);
        EXPECT_EQ (model.getActiveBuild(), row.expected) << row.features.avx << row.features.fma3;

        if (row.expected == Dispatched::Build::avx)
            EXPECT_EQ (log.lines, juce::StringArray ("Using RNN model with AVX SIMD instructions!"));
        else
            EXPECT_TRUE (log.lines.isEmpty());
    }

    const auto here = CpuFeatures::ofThisProcessor();
    EXPECT_EQ (here.avx, juce::SystemStats::hasAVX());
    EXPECT_EQ (here.fma3, juce::SystemStats::hasFMA3());
}

TEST (SimdDispatchedModel, AFreshAvxBuildStartsFromZero)
{
    FERROX_SKIP_WITHOUT_AVX (AvxBuild);
    Dispatched model;
    // Loaded into the SSE build on purpose: if the switch carried weights over, the output would
    // no longer equal the dry signal.
    model.loadLstmStateDict (ReferenceLstm::random (1, 40, 3).toDocument());
    model.useAvxBuild();
    ASSERT_NE (model.getAvxModel(), nullptr);
    EXPECT_EQ (model.getSseModel(), nullptr);

    model.prepare (1.0f);
    auto x = testSignal (32, 1);
    const auto dry = x;
    model.processBlock (x.data(), (std::int64_t) x.size(), true); // residual path of an all-zero network
    EXPECT_EQ (x, dry);
}

// Every operation reaches the active build: the dispatched model gives what
// the chosen build gives when driven directly.
TEST (SimdDispatchedModel, ForwardsEveryOperationToTheActiveBuild)
{
    const auto doc = ReferenceLstm::random (2, 40, 41).toDocument();
    const auto x = testSignal (256, 2);
    const auto c = conditioningFor (2, x.size());

    auto direct = std::make_unique<LstmModel2x40<SseBuild>>();
    loadLstmStateDict (*direct, doc);
    // A fractional delay, so the forwarded value must arrive unrounded for the outputs to agree.
    direct->prepare (2.1768708f);
    auto expected = x;
    direct->processBlock (expected.data(), c.data(), (std::int64_t) expected.size(), true);

    for (const bool avx : { false, true })
    {
        // Skips only the AVX round; the SSE round has already run.
        if (avx && ! juce::SystemStats::hasAVX())
            continue;

        DispatchedLstmModel<LstmModel2x40> model;
        // Chosen before loading, since a new AVX build starts with zero weights.
        if (avx)
            model.useAvxBuild();
        model.loadLstmStateDict (doc);
        model.prepare (2.1768708f);

        auto actual = x;
        // Split into 100 and 156 samples, while the expected signal was made in one call, so the
        // state must carry over between calls.
        model.processBlock (actual.data(), c.data(), 100, true);
        model.processBlock (actual.data() + 100, c.data() + 100, (std::int64_t) actual.size() - 100, true);
        // The expected signal always comes from the SSE build, so the AVX round also requires both
        // builds to agree exactly.
        EXPECT_EQ (actual, expected) << (avx ? "AVX" : "SSE");

        model.reset();
        auto again = x;
        model.processBlock (again.data(), c.data(), (std::int64_t) again.size(), true);
        EXPECT_EQ (again, expected) << (avx ? "AVX" : "SSE");
    }
}
