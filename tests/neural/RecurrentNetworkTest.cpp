/*
 * Checks the recurrent networks against plain double-precision evaluations of the same weights.
 * Seeded weights are drawn once in the reference, copied into the model through its layer setters,
 * and both are then fed the same signal sample by sample; the largest difference must stay below
 * 1.0e-5. Other tests need no reference: they use exact float equality to pin down the
 * convolution's ring index, the GRU's update rule and the way a state delay splits the recurrence.
 * Models and reference GRUs carry state between samples, so a comparison holds only if both sides
 * start from zero.
 */
#include "ReferenceNetworks.h"

#include <gtest/gtest.h>
#include <thrum/neural/DeduModel.h>

#include <memory>

using namespace ferrox::neural;
using namespace ferrox::neural::test;

namespace
{
/** The DEDU network in the trainers' layouts, filled with seeded weights, and a scalar double evaluation of it. */
struct ReferenceDedu
{
    // The weights depend on the order of the draws: dense1, convBias, gru and dense2 in the
    // initialisers, then the convolution taps in the body. Reordering any of these gives a
    // different network for the same seed.
    explicit ReferenceDedu (unsigned seed)
        : source (seed),
          dense1 (ReferenceDense::random (1, 8, source, 1.0)),
          conv (4, Matrix (8, Vector (3))),
          convBias (source.vector (4, 0.2)),
          gru (ReferenceGru::random (4, 8, source)),
          dense2 (ReferenceDense::random (8, 1, source, 0.5))
    {
        for (auto& output : conv)
            for (auto& input : output)
                for (auto& tap : input)
                    tap = source.next (0.4);
    }

    void fill (DeduModel& model) const
    {
        // Layers 1 and 3 are given no weights; run() applies a tanh at those two places.
        model.getLayer<0>().setWeights (dense1.weightsByOutput());
        model.getLayer<0>().setBias (toFloat (dense1.bias));
        std::vector<WeightMatrix> v;
        // Each output's 8 x 3 block goes over as [input][tap], in the same tap order that run()
        // reads, with tap 0 on the newest frame.
        for (const auto& output : conv)
            v.push_back (toFloat (output));
        model.getLayer<2>().setWeights (v);
        model.getLayer<2>().setBias (toFloat (convBias));
        model.getLayer<4>().setKernel (toFloat (gru.kernel));
        model.getLayer<4>().setRecurrentKernel (toFloat (gru.recurrentKernel));
        model.getLayer<4>().setBias (toFloat (gru.bias));
        model.getLayer<5>().setWeights (dense2.weightsByOutput());
        model.getLayer<5>().setBias (toFloat (dense2.bias));
    }

    // Clears the GRU and starts with no frames, so each call evaluates the signal from silence and
    // repeated calls agree. It can't be const because the GRU state advances.
    std::vector<double> run (const std::vector<float>& x)
    {
        gru.reset();
        std::vector<Vector> frames;
        std::vector<double> outputs;
        for (const auto sample : x)
        {
            auto d = dense1.run ({ sample });
            for (auto& v : d)
                v = std::tanh (v);
            frames.push_back (d);

            Vector a (4);
            for (size_t o = 0; o < 4; ++o)
            {
                a[o] = convBias[o];
                for (size_t tap = 0; tap < 3; ++tap)
                {
                    // The taps are two frames apart: taps 0, 1 and 2 read the frames 0, 2 and 4
                    // steps back.
                    const auto back = 2 * tap;
                    // Frames from before the start count as zero. At the third sample
                    // frames.size() is 3, so tap 1 reads frames[0] and tap 2 (4 back) is skipped.
                    if (frames.size() > back)
                        for (size_t i = 0; i < 8; ++i)
                            a[o] += conv[o][i][tap] * frames[frames.size() - 1 - back][i];
                }
                a[o] = std::tanh (a[o]);
            }
            // With the default delaySteps of 1, step() returns the state it has just computed, so
            // the output already reflects the current sample.
            outputs.push_back (dense2.run (gru.step (a))[0]);
        }
        return outputs;
    }

    // Must stay the first member: members are initialised in declaration order, and the ones below
    // draw from it.
    WeightSource source;
    ReferenceDense dense1;
    std::vector<Matrix> conv; // [output][input][tap]
    Vector convBias;
    ReferenceGru gru;
    ReferenceDense dense2;
};

// Largest absolute difference over the length of a; b must be at least as long. Two empty signals
// give 0.
double worstDifference (const std::vector<float>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
        worst = std::max (worst, std::abs ((double) a[n] - b[n]));
    return worst;
}
} // namespace

TEST (DeduModel, MatchesDoublePrecisionReferenceAndResetsToTheSameStart)
{
    ReferenceDedu reference (2024);
    auto model = std::make_unique<DeduModel>();
    reference.fill (*model);
    model->reset();

    const auto x = testSignal (400, 6, 1.5);
    std::vector<float> first, second;
    for (const auto sample : x)
        first.push_back (model->forward (sample));
    EXPECT_LT (worstDifference (first, reference.run (x)), 1.0e-5);

    model->reset();
    for (const auto sample : x)
        second.push_back (model->forward (sample));
    // Exact equality is fair here because both passes do the same float arithmetic; any state that
    // survived reset() would show up as a difference.
    EXPECT_EQ (first, second);
}

// Three taps two frames apart reach 4 frames back, so the ring holds 5 frames with the current
// one. The index returns to 0 after calls 5 and 10 and stands at 1 after call 11, which lets the
// final check see that reset() moves it.
TEST (DeduModel, ConvolutionRingWrapsAfterFiveFrames)
{
    auto model = std::make_unique<DeduModel>();
    const auto& conv = model->getLayer<2>();
    for (int n = 1; n <= 11; ++n)
    {
        model->forward (0.1f);
        EXPECT_EQ (conv.getWriteIndex(), n % 5);
    }
    model->reset();
    EXPECT_EQ (conv.getWriteIndex(), 0);
}

// With zero gate weights the update gate is sigmoid (0) = 0.5, so the new state is half the
// candidate plus half the old state. Once the input is zero the candidate is zero too, and only
// the halving remains. Unit 0 starts near 0.5 * tanh (0.1) = 0.05, then goes to 0.025. Halving a
// float of this size is exact, hence EXPECT_EQ.
TEST (GruLayer, WithZeroWeightsTheStateHalvesEveryStep)
{
    GruLayer<SseBuild, 1, 8> gru;
    // 24 columns are three gate blocks of 8 units: update 0 to 7, reset 8 to 15, candidate 16 to
    // 23.
    WeightMatrix kernel (1, WeightVector (24, 0.0f));
    for (int u = 0; u < 8; ++u)
        kernel[0][(size_t) (16 + u)] = 0.1f * (float) (u + 1); // candidate input weights only
    gru.setKernel (kernel);

    alignas (16) float one[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    alignas (16) float zero[4] = {};
    gru.forward (one);
    std::vector<float> h (gru.getOutputs(), gru.getOutputs() + 8);
    // A zero state would pass the halving check below without proving anything.
    for (const auto v : h)
        ASSERT_NE (v, 0.0f);

    for (int step = 0; step < 6; ++step)
    {
        gru.forward (zero);
        for (int u = 0; u < 8; ++u)
        {
            h[(size_t) u] *= 0.5f;
            EXPECT_EQ (gru.getOutputs()[u], h[(size_t) u]);
        }
    }
}

// The layer's output is the delayed state. With k = 3, output n shows the state computed at step n
// - 2, so the first two outputs come from the zero state and equal the dense bias alone.
TEST (GruModel, MatchesReferenceWithWholeStepStateDelays)
{
    for (const int k : { 1, 2, 3 })
    {
        // Reseeded for every k, so only the delay changes between rounds, not the weights.
        WeightSource source (55);
        auto gru = ReferenceGru::random (1, 8, source);
        const auto dense = ReferenceDense::random (8, 1, source, 0.5);
        gru.delaySteps = k;

        auto model = std::make_unique<GruModel1x8>();
        model->getLayer<0>().setKernel (toFloat (gru.kernel));
        model->getLayer<0>().setRecurrentKernel (toFloat (gru.recurrentKernel));
        model->getLayer<0>().setBias (toFloat (gru.bias));
        model->getLayer<1>().setWeights (dense.weightsByOutput());
        model->getLayer<1>().setBias (toFloat (dense.bias));
        model->prepare (k);
        EXPECT_EQ (model->getLayer<0>().getNumHistorySlots(), k);

        const auto x = testSignal (300, 2);
        std::vector<float> actual;
        std::vector<double> expected;
        for (const auto sample : x)
        {
            actual.push_back (model->forward (sample));
            expected.push_back (dense.run (gru.step ({ sample }))[0]);
        }
        EXPECT_LT (worstDifference (actual, expected), 1.0e-5) << "k = " << k;
    }
}

// With k = 2 the network runs two interleaved recurrences: what the odd
// samples bring never reaches the outputs computed from the even ones.
TEST (GruModel, StateDelayOfTwoInterleavesTwoRecurrences)
{
    WeightSource source (9);
    const auto gru = ReferenceGru::random (1, 8, source);
    auto model = std::make_unique<GruModel1x8>();
    model->getLayer<0>().setKernel (toFloat (gru.kernel));
    model->getLayer<0>().setRecurrentKernel (toFloat (gru.recurrentKernel));
    model->getLayer<0>().setBias (toFloat (gru.bias));
    model->getLayer<1>().setWeights ({ WeightVector (8, 0.3f) });

    const auto run = [&model] (const std::vector<float>& x)
    {
        // Both runs share one model, so the comparison relies on prepare() also clearing the state
        // left by the previous run.
        model->prepare (2);
        std::vector<float> y;
        for (const auto sample : x)
            y.push_back (model->forward (sample));
        return y;
    };

    const auto x = testSignal (64, 4);
    auto odd = x;
    for (size_t n = 1; n < odd.size(); n += 2)
        odd[n] = -odd[n] * 3.0f;

    const auto a = run (x);
    const auto b = run (odd);
    for (size_t n = 1; n < a.size(); n += 2) // output after step n shows the state of step n - 1
        EXPECT_EQ (a[n], b[n]) << n;
    // Output 2 shows the state of step 1, which read the altered sample 1. This proves that the
    // change did reach the network and that the equalities above aren't trivial.
    EXPECT_NE (a[2], b[2]);
}
