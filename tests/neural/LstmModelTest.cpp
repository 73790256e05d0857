/*
 * Tests the LSTM networks against a double-precision reference, against themselves after a reset,
 * and against the same network in the other vector build. Weights come from a seeded ReferenceLstm
 * as a state-dict document; a model is loaded, prepared for a delay and then run, and can be
 * prepared again without reloading. LstmCase hides whether a shape takes a whole or a fractional
 * delay, so one typed test body serves all shapes. The plain tests at the end look at padding
 * lanes, history slots, interpolation weights and the add-input flag.
 */
#include "NeuralTestHelpers.h"

#include <cstring>

using namespace ferrox::neural;
using namespace ferrox::neural::test;

namespace
{
template <typename Case>
class LstmModelTest : public ::testing::Test
{
};

using LstmCases = ::testing::Types<LstmCase<LstmModel1x28, SseBuild, false>,
                                   LstmCase<LstmModel2x24, SseBuild, false>,
                                   LstmCase<LstmModel1x40, SseBuild, true>,
                                   LstmCase<LstmModel2x40, SseBuild, true>,
                                   LstmCase<LstmModel1x28, AvxBuild, false>,
                                   LstmCase<LstmModel2x24, AvxBuild, false>,
                                   LstmCase<LstmModel1x40, AvxBuild, true>,
                                   LstmCase<LstmModel2x40, AvxBuild, true>>;
// The flag must match the shape's prepare: true passes the delay as a float and includes ratios
// such as 48000 / 44100, false passes an int and tries 1, 2 and 3.
TYPED_TEST_SUITE (LstmModelTest, LstmCases);

// Both signals and the comparison loop use this length, over ninety times the longest delay tested
// (192000 / 44100 = 4.35 samples), so delayed state feeds back many times.
constexpr size_t numTestSamples = 400;
} // namespace

TYPED_TEST (LstmModelTest, MatchesDoublePrecisionReferenceAtEveryDelay)
{
    using Case = TypeParam;
    FERROX_SKIP_WITHOUT_AVX (typename Case::Build);

    const auto reference = ReferenceLstm::random (Case::numInputs, Case::numUnits, 1234);
    const auto x0 = testSignal (numTestSamples, 7);
    const auto x1 = conditioningFor (Case::numInputs, numTestSamples);

    auto model = std::make_unique<typename Case::Model>();
    loadLstmStateDict (*model, reference.toDocument());

    for (const auto delay : Case::delays())
    {
        // The weights loaded above stay through each prepare, which also clears the state left by
        // the previous delay.
        Case::prepare (*model, delay);
        const auto actual = runKernel (*model, x0, x1);
        const auto expected = reference.run (x0, x1, delay);

        double worst = 0.0;
        for (size_t n = 0; n < numTestSamples; ++n)
            worst = std::max (worst, std::abs ((double) actual[n] - expected[n]));
        EXPECT_LT (worst, 1.0e-5) << "delay " << delay;
    }
}

TYPED_TEST (LstmModelTest, AllZeroWeightsGiveSilence)
{
    using Case = TypeParam;
    FERROX_SKIP_WITHOUT_AVX (typename Case::Build);

    // Nothing is loaded, so the test relies on a new model having zero weights. The candidate is
    // then tanh(0) = 0 and the cell never leaves zero, even with the gates half open.
    auto model = std::make_unique<typename Case::Model>();
    Case::prepare (*model, 2.0);
    const auto x0 = testSignal (64, 3);
    for (const auto y : runKernel (*model, x0, conditioningFor (Case::numInputs, 64)))
        EXPECT_EQ (y, 0.0f);
}

TYPED_TEST (LstmModelTest, PrepareClearsTheStateMidStream)
{
    using Case = TypeParam;
    FERROX_SKIP_WITHOUT_AVX (typename Case::Build);

    const auto doc = ReferenceLstm::random (Case::numInputs, Case::numUnits, 99).toDocument();
    const auto x0 = testSignal (128, 11);
    const auto x1 = conditioningFor (Case::numInputs, 128);

    auto fresh = std::make_unique<typename Case::Model>();
    loadLstmStateDict (*fresh, doc);
    Case::prepare (*fresh, 2.0);
    const auto expected = runKernel (*fresh, x0, x1);

    auto used = std::make_unique<typename Case::Model>();
    loadLstmStateDict (*used, doc);
    Case::prepare (*used, 2.0);
    // Leaves old state behind. A delay of 2 gives two or three history slots, and 77 is a multiple
    // of neither, so a slot position that prepare did not reset would show as well.
    runKernel (*used, testSignal (77, 5), conditioningFor (Case::numInputs, 77));
    Case::prepare (*used, 2.0);
    Case::prepare (*used, 2.0); // twice in a row is the same as once
    EXPECT_EQ (runKernel (*used, x0, x1), expected);
}

TYPED_TEST (LstmModelTest, EmptyBlockChangesNothing)
{
    using Case = TypeParam;
    FERROX_SKIP_WITHOUT_AVX (typename Case::Build);

    const auto doc = ReferenceLstm::random (Case::numInputs, Case::numUnits, 5).toDocument();
    auto a = std::make_unique<typename Case::Model>();
    auto b = std::make_unique<typename Case::Model>();
    for (auto* m : { a.get(), b.get() })
    {
        loadLstmStateDict (*m, doc);
        Case::prepare (*m, 1.0);
    }

    const auto x0 = testSignal (32, 1);
    const auto x1 = conditioningFor (Case::numInputs, 32);
    // Brings both models to the same state first, so an empty block that advanced or cleared the
    // state of one would break the last comparison.
    runKernel (*a, x0, x1);
    runKernel (*b, x0, x1);

    float untouched = 0.25f;
    const float conditioning = 0.5f;
    if constexpr (Case::numInputs == 1)
        LstmKernels<typename Case::Build>::processBlock (*a, &untouched, 0, false);
    else
        LstmKernels<typename Case::Build>::processBlock (*a, &untouched, &conditioning, 0, false);
    EXPECT_EQ (untouched, 0.25f);
    EXPECT_EQ (runKernel (*a, x0, x1), runKernel (*b, x0, x1));
}

namespace
{
// Carries one shape in both builds as a single type, since a typed test receives one type
// parameter.
template <template <typename> class ShapeT, bool fractional>
struct BuildPair
{
    using Sse = LstmCase<ShapeT, SseBuild, fractional>;
    using Avx = LstmCase<ShapeT, AvxBuild, fractional>;
};

template <typename Pair>
class LstmBuildPairTest : public ::testing::Test
{
};

using BuildPairs = ::testing::Types<BuildPair<LstmModel1x28, false>, BuildPair<LstmModel2x24, false>,
                                    BuildPair<LstmModel1x40, true>, BuildPair<LstmModel2x40, true>>;
TYPED_TEST_SUITE (LstmBuildPairTest, BuildPairs);
} // namespace

// The two builds differ only in vector width: state and outputs agree bit for bit.
TYPED_TEST (LstmBuildPairTest, SseAndAvxBuildsGiveIdenticalResults)
{
    using Sse = typename TypeParam::Sse;
    using Avx = typename TypeParam::Avx;
    FERROX_SKIP_WITHOUT_AVX (AvxBuild);

    const auto doc = ReferenceLstm::random (Sse::numInputs, Sse::numUnits, 4242).toDocument();
    auto sse = std::make_unique<typename Sse::Model>();
    auto avx = std::make_unique<typename Avx::Model>();
    loadLstmStateDict (*sse, doc);
    loadLstmStateDict (*avx, doc);

    // Large inputs drive the gates into saturation too.
    auto x0 = testSignal (2000, 21, 3.0);
    const auto x1 = conditioningFor (Sse::numInputs, x0.size());

    for (const auto delay : Sse::delays())
    {
        Sse::prepare (*sse, delay);
        Avx::prepare (*avx, delay);
        const auto a = runKernel (*sse, x0, x1);
        const auto b = runKernel (*avx, x0, x1);
        // Compares bytes, which is stricter than ==: 0.0f and -0.0f count as different.
        ASSERT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0) << "delay " << delay;

        const auto& lstmA = sse->template getLayer<0>();
        const auto& lstmB = avx->template getLayer<0>();
        // Checks the state left after the last sample, for the real units only, because the AVX
        // layer pads 28 units to 32.
        for (int u = 0; u < Sse::numUnits; ++u)
        {
            EXPECT_EQ (lstmA.getOutputs()[u], lstmB.getOutputs()[u]);
            EXPECT_EQ (lstmA.getCellState()[u], lstmB.getCellState()[u]);
        }
    }
}

TEST (LstmModel, AvxSpareLanesOfTheSmallNetworkStayZero)
{
    FERROX_SKIP_WITHOUT_AVX (AvxBuild);
    using Lstm = LstmLayer<AvxBuild, 1, 28, StateDelay::wholeSteps>;
    // An AVX register holds eight floats, so 28 units round up to 32 and lanes 28 to 31 belong to
    // no unit.
    static_assert (Lstm::paddedUnits == 32);

    auto model = std::make_unique<LstmModel1x28<AvxBuild>>();
    loadLstmStateDict (*model, ReferenceLstm::random (1, 28, 8).toDocument());
    model->prepare (2);
    runKernel (*model, testSignal (500, 2, 2.0));

    const auto& lstm = model->getLayer<0>();
    for (int u = 28; u < 32; ++u)
    {
        EXPECT_EQ (lstm.getOutputs()[u], 0.0f);
        EXPECT_EQ (lstm.getCellState()[u], 0.0f);
        // The weights matter as much as the state: with zero weights and bias, a spare lane's
        // candidate is tanh(0) = 0, so its state cannot drift from zero.
        for (auto gate : { Lstm::forgetGate, Lstm::inputGate, Lstm::outputGate, Lstm::candidateGate })
        {
            EXPECT_EQ (lstm.getInputWeights (gate, 0)[u], 0.0f);
            EXPECT_EQ (lstm.getBias (gate)[u], 0.0f);
            for (int j = 0; j < 28; ++j)
                EXPECT_EQ (lstm.getRecurrentWeights (gate, j)[u], 0.0f);
        }
    }
}

TEST (LstmModel, WholeStepFactorOneAndFractionalDelayOneAreThePlainLstm)
{
    using WholeStepModel = SequentialModel<SseBuild, LstmLayer<SseBuild, 1, 40, StateDelay::wholeSteps>, DenseLayer<SseBuild, 40, 1>>;
    using PlainModel = SequentialModel<SseBuild, LstmLayer<SseBuild, 1, 40, StateDelay::none>, DenseLayer<SseBuild, 40, 1>>;

    const auto doc = ReferenceLstm::random (1, 40, 31).toDocument();
    auto whole = std::make_unique<WholeStepModel>();
    auto fractional = std::make_unique<LstmModel1x40<SseBuild>>();
    auto plain = std::make_unique<PlainModel>();
    auto unprepared = std::make_unique<LstmModel1x40<SseBuild>>();
    loadLstmStateDict (*whole, doc);
    loadLstmStateDict (*fractional, doc);
    loadLstmStateDict (*plain, doc);
    loadLstmStateDict (*unprepared, doc);
    // A delay of 1 reads the previous sample's state, as an ordinary LSTM does. The fractional
    // layer then weights the older slot 0 and the newer one 1, so blending changes nothing and
    // exact equality can be asked for.
    whole->prepare (1);
    fractional->prepare (1.0f);

    const auto x = testSignal (300, 4);
    std::vector<float> a, b, c, d;
    for (const auto sample : x)
    {
        a.push_back (whole->forward (sample));
        b.push_back (fractional->forward (sample));
        c.push_back (plain->forward (sample));
        d.push_back (unprepared->forward (sample)); // never prepared: runs as the plain LSTM
    }
    EXPECT_EQ (a, b);
    EXPECT_EQ (a, c);
    EXPECT_EQ (a, d);
}

TEST (LstmModel, FractionalPrepareSetsSlotsAndWeights)
{
    // For a delay of at least 1, the whole part is the write index, the fraction is the older
    // slot's weight, and the slot count is one more than the index. For 2.1768708 that means index
    // 2, three slots and weights of about 0.177 and 0.823.
    struct Row
    {
        float delay;
        float older; // frac
        int writeIndex;
    };
    const Row rows[] = {
        { 1.0f, 0.0f, 1 },
        { 1.0884354f, 0.08843541f, 1 },
        { 2.0f, 0.0f, 2 },
        { 2.1768708f, 0.17687082f, 2 },
        { 2.5f, 0.5f, 2 },
        { 4.3537416f, 0.35374165f, 4 },
        { 0.5f, 0.0f, 1 }, // below 1: taken as 1
    };

    auto model = std::make_unique<LstmModel2x40<SseBuild>>();
    const auto& lstm = model->getLayer<0>();
    for (const auto& row : rows)
    {
        // Preparing the same model for each row also covers a change to a shorter delay, from 4.35
        // to 0.5.
        model->prepare (row.delay);
        EXPECT_EQ (lstm.getWriteIndex(), row.writeIndex) << row.delay;
        EXPECT_EQ (lstm.getNumHistorySlots(), row.writeIndex + 1) << row.delay;
        // Near 4.35, floats are about 4.8e-7 apart, so the fraction carries rounding error and
        // needs a tolerance.
        EXPECT_NEAR (lstm.getOlderSlotWeight(), row.older, 1.0e-6f) << row.delay;
        EXPECT_FLOAT_EQ (lstm.getNewerSlotWeight(), 1.0f - lstm.getOlderSlotWeight()) << row.delay;
    }

    auto small = std::make_unique<LstmModel1x28<SseBuild>>();
    small->prepare (0); // a whole factor below 1 is taken as 1
    EXPECT_EQ (small->getLayer<0>().getNumHistorySlots(), 1);
    // A whole factor n takes n slots, with the write index at n - 1. The fractional layer takes
    // one more for the same whole part, as it blends two neighbouring slots.
    small->prepare (3);
    EXPECT_EQ (small->getLayer<0>().getWriteIndex(), 2);
    EXPECT_EQ (small->getLayer<0>().getNumHistorySlots(), 3);
}

TEST (LstmModel, AddInputPassesTheBlockThroughAnUnloadedNetwork)
{
    // Without loaded weights the network gives zero, which isolates the flag: true yields x + 0,
    // exactly x, and false replaces the block with zeros.
    auto model = std::make_unique<LstmModel2x24<SseBuild>>();
    model->prepare (1);
    const auto x = testSignal (50, 9);
    const auto c = conditioningFor (2, 50);

    auto passed = x;
    model->processBlock (passed.data(), c.data(), (std::int64_t) passed.size(), true);
    EXPECT_EQ (passed, x);

    auto replaced = x;
    model->processBlock (replaced.data(), c.data(), (std::int64_t) replaced.size(), false);
    EXPECT_EQ (replaced, std::vector<float> (x.size(), 0.0f));
}
