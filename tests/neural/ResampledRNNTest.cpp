/*
 * Tests the wrapper that runs a recurrent network at its model rate inside a host running at
 * another rate. Most tests turn a reference network into JSON text, load it with a model rate,
 * call prepare() with the host rate and block size, and then process blocks in place. Loading
 * comes before prepare(), which derives the state delay and the need for resampling from both
 * rates. The results are compared with a directly driven network, with a reference, with a known
 * constant or with a second wrapper.
 */
#include "NeuralTestHelpers.h"

#include <thrum/neural/ResampledRNN.h>

using namespace ferrox::neural;
using namespace ferrox::neural::test;

namespace
{
// Reads the recurrent layer's slot count from whichever SIMD build is active; the SSE pointer is
// null once the AVX build has replaced it. It fits the LSTM wrappers only, since the GRU wrapper's
// model has its layers directly.
template <typename Rnn>
int historySlotsOf (Rnn& rnn)
{
    if (auto* sse = rnn.model.getSseModel())
        return sse->template getLayer<0>().getNumHistorySlots();
    return rnn.model.getAvxModel()->template getLayer<0>().getNumHistorySlots();
}

std::string documentText (const nlohmann::json& doc) { return doc.dump(); }

template <typename Rnn>
void load (Rnn& rnn, const std::string& text, double modelRate)
{
    rnn.loadModel (text.data(), text.size(), modelRate);
}

/** Processes a signal in blocks of blockSize through a one-input network. */
std::vector<float> processInBlocks (ResampledLstm1x28& rnn, std::vector<float> x, int blockSize)
{
    // The last block is cut to what is left: 250 samples in blocks of 100 run as 100, 100 and 50.
    // blockSize must be positive or the loop never advances.
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
        rnn.process (x.data() + start, (int) std::min ((size_t) blockSize, x.size() - start));
    return x;
}

/** A 2-24 document whose network outputs `value` for every input: only the dense bias is set. */
std::string constantOutputDocument (double value)
{
    auto reference = ReferenceLstm::random (2, 24, 1);
    // The LSTM biases stay random, so the state still moves, but the zeroed linWeight below keeps
    // it from reaching the output.
    for (auto* m : { &reference.weightIh, &reference.weightHh })
        for (auto& row : *m)
            std::fill (row.begin(), row.end(), 0.0);
    std::fill (reference.linWeight.begin(), reference.linWeight.end(), 0.0);
    reference.linBias = value;
    return documentText (reference.toDocument());
}
} // namespace

TEST (ResampledRNN, DerivesRateFactorAndResamplingFromTheRates)
{
    struct Row
    {
        double hostRate, modelRate;
        int rateFactor;
        bool resampling;
    };
    // The expected factor is host rate / model rate rounded up, and resampling is needed when that
    // ratio isn't whole. For example, 100000 / 48000 = 2.08 gives 3 with resampling, 192000 /
    // 96000 gives exactly 2 without, and 64000 / 96000 = 0.67 gives 1 with resampling.
    const Row table[] = {
        { 48000, 48000, 1, false }, { 44100, 48000, 1, true }, { 96000, 48000, 2, false }, { 88200, 48000, 2, true },
        { 100000, 48000, 3, true }, { 192000, 96000, 2, false }, { 176400, 88200, 2, false }, { 64000, 96000, 1, true },
        { 48000, 44100, 2, true },  { 44100, 44100, 1, false },
    };

    const auto text = documentText (ReferenceLstm::random (1, 28, 2).toDocument());
    for (const auto& row : table)
    {
        ResampledLstm1x28 rnn;
        // The state before any load: resampling is assumed and the model rate is 48000 until
        // loadModel() and prepare() set them.
        EXPECT_TRUE (rnn.needsResampling);
        EXPECT_EQ (rnn.modelSampleRate, 48000.0);
        load (rnn, text, row.modelRate);
        EXPECT_EQ (rnn.modelSampleRate, row.modelRate);

        rnn.prepare (row.hostRate, 128);
        EXPECT_EQ (rnn.needsResampling, row.resampling) << row.hostRate << " / " << row.modelRate;
        // The rate factor is observed through the network: it is the number of steps by which the
        // recurrent state is delayed, and so the number of history slots.
        EXPECT_EQ (historySlotsOf (rnn), row.rateFactor) << row.hostRate << " / " << row.modelRate;
    }

    ResampledGru1x8 gru;
    EXPECT_EQ (gru.modelSampleRate, 48000.0);
}

TEST (ResampledRNN, WithoutResamplingRunsTheNetworkOnTheHostSamples)
{
    const auto doc = ReferenceLstm::random (1, 28, 5).toDocument();
    const auto x = testSignal (1000, 3);

    // At twice the model rate the network still runs on every host sample, but its state is fed
    // back two steps late, so the time between a state and its reuse stays that of the model rate.
    for (const auto& [hostRate, rateFactor] : { std::pair { 96000.0, 1 }, std::pair { 192000.0, 2 } })
    {
        ResampledLstm1x28 rnn;
        load (rnn, documentText (doc), 96000.0);
        rnn.prepare (hostRate, 256);
        rnn.prepare (hostRate, 256); // twice is the same as once

        auto direct = std::make_unique<LstmModel1x28<SseBuild>>();
        loadLstmStateDict (*direct, doc);
        direct->prepare (rateFactor);
        auto expected = x;
        direct->processBlock (expected.data(), (std::int64_t) expected.size(), false);

        // The direct model took all 1000 samples in one call, so blocks of 100 also check that the
        // state carries over block borders.
        const auto actual = processInBlocks (rnn, x, 100);
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (actual[n], expected[n], 1.0e-6) << "host " << hostRate << ", sample " << n;
    }
}

// The last argument of process() decides what an unloaded network does: true leaves the input as
// it is, false writes zeros. The host rate equals the default model rate, so no resampler alters
// the samples and exact equality can be asked for.
TEST (ResampledRNN, AnUnloadedNetworkPassesOrSilencesTheInput)
{
    const auto x = testSignal (512, 8);
    const auto c = conditioningFor (2, x.size());

    ResampledLstm2x24 rnn;
    rnn.prepare (48000.0, 512);
    auto passed = x;
    rnn.process (passed.data(), (int) passed.size(), c.data(), (int) c.size(), true);
    EXPECT_EQ (passed, x);

    auto silenced = x;
    rnn.process (silenced.data(), (int) silenced.size(), c.data(), (int) c.size(), false);
    EXPECT_EQ (silenced, std::vector<float> (x.size(), 0.0f));
}

// Through the resampler every block must carry the network's output: a block
// that came back with the host's own samples would be dry signal.
TEST (ResampledRNN, NeverLetsAnUnprocessedBlockThrough)
{
    constexpr float networkOutput = 0.25f;
    const auto text = constantOutputDocument (networkOutput);

    struct Rates
    {
        double host, model;
        int blockSize;
    };
    // Every pair has a ratio that isn't whole, so each takes the resampling path. Several block
    // sizes don't map to a whole number of internal samples: 37 samples at 44100 Hz last as long
    // as 40.27 at 48000 Hz, so the internal count has to vary from block to block.
    for (const auto& rates : { Rates { 44100, 48000, 37 }, Rates { 44100, 48000, 64 }, Rates { 100000, 48000, 50 },
                               Rates { 88200, 48000, 31 }, Rates { 64000, 96000, 128 } })
    {
        ResampledLstm2x24 rnn;
        load (rnn, text, rates.model);
        rnn.prepare (rates.host, rates.blockSize);
        ASSERT_TRUE (rnn.needsResampling);

        const auto blockSize = (size_t) rates.blockSize;
        auto x = testSignal (blockSize * 60, 4);
        // testSignal() stays within [-1, 1], so the shifted input lies in [1, 3], at least 0.75
        // away from the expected 0.25. A single dry sample would break the 1.0e-3 tolerance.
        for (auto& s : x)
            s += 2.0f; // far from the network's output
        const std::vector<float> conditioning (blockSize, 0.5f);

        for (size_t start = 0; start < x.size(); start += blockSize)
            rnn.process (x.data() + start, rates.blockSize, conditioning.data(), rates.blockSize, false);

        // After the resamplers have settled every sample is the network's constant.
        for (size_t n = blockSize * 4; n < x.size(); ++n)
            ASSERT_NEAR (x[n], networkOutput, 1.0e-3) << "host " << rates.host << ", block " << blockSize << ", sample " << n;
    }
}

// At 44100 Hz a 48000 Hz model needs more conditioning values than the host
// block has; the last value is held, never read past the array.
TEST (ResampledRNN, HoldsTheLastConditioningValueWhenTheInternalBlockIsLonger)
{
    // Unlike the constant network, this one has random input weights, so a wrong conditioning
    // value changes the output.
    const auto reference = ReferenceLstm::random (2, 24, 19);
    const auto text = documentText (reference.toDocument());
    constexpr int blockSize = 64;

    ResampledLstm2x24 exact, padded;
    load (exact, text, 48000.0);
    load (padded, text, 48000.0);
    exact.prepare (44100.0, blockSize);
    padded.prepare (44100.0, blockSize);

    auto a = testSignal (blockSize * 40, 6);
    auto b = a;
    for (int block = 0; block < 40; ++block)
    {
        // Constant within a block but different from one block to the next. Holding the last of 64
        // values must therefore give the same result as an array that really goes on, while a zero
        // or a value left from the previous block would not.
        const auto value = 0.1f * (float) (block % 7);
        // Exactly as many values as host samples, in their own allocation so that a sanitizer sees any overread.
        const auto shortConditioning = std::make_unique<float[]> (blockSize);
        std::fill (shortConditioning.get(), shortConditioning.get() + blockSize, value);
        // 64 host samples last as long as about 69.7 samples at 48000 Hz, so 256 values cover the
        // internal block without any holding.
        const std::vector<float> longConditioning (blockSize * 4, value);

        exact.process (a.data() + block * blockSize, blockSize, shortConditioning.get(), blockSize, false);
        padded.process (b.data() + block * blockSize, blockSize, longConditioning.data(), (int) longConditioning.size(), false);
    }
    EXPECT_EQ (a, b);
}

// Here the model text is a list of layers with weights in the reference's own layout, and
// loadModel() takes no rate: it sets 44100 itself.
TEST (ResampledRNN, GruInstanceLoadsLayerListsAtItsFixedRate)
{
    WeightSource source (12);
    auto gru = ReferenceGru::random (1, 8, source);
    const auto dense = ReferenceDense::random (8, 1, source, 0.5);
    const nlohmann::json doc { { "in_shape", { nullptr, nullptr, 1 } },
                               { "layers", { { { "type", "gru" }, { "shape", { nullptr, nullptr, 8 } }, { "weights", { gru.kernel, gru.recurrentKernel, gru.bias } } },
                                             { { "type", "dense" }, { "shape", { nullptr, nullptr, 1 } }, { "weights", { dense.kernel, dense.bias } } } } } };
    const auto text = doc.dump();

    ResampledGru1x8 rnn;
    rnn.loadModel (text.data(), text.size());
    EXPECT_EQ (rnn.modelSampleRate, 44100.0);

    rnn.prepare (88200.0, 64); // twice the model rate: no resampling, state two steps late
    EXPECT_FALSE (rnn.needsResampling);
    EXPECT_EQ (rnn.model.getLayer<0>().getNumHistorySlots(), 2);

    // Matches the two history slots above, since the reference defaults to a delay of 1. It must
    // be set before the first step().
    gru.delaySteps = 2;
    auto x = testSignal (256, 7);
    // process() overwrites x, and the reference needs the original samples.
    const auto input = x;
    for (size_t start = 0; start < x.size(); start += 64)
        rnn.process (x.data() + start, 64);
    // Each step() advances the reference state, so the samples must be visited once and in order.
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (x[n], dense.run (gru.step ({ input[n] }))[0], 1.0e-5) << n;
}

// Two kinds of bad text: one that isn't complete JSON, and one that parses but has the wrong
// shape. Each must throw its own exception type and leave the loaded weights in place.
TEST (ResampledRNN, MalformedModelTextIsReportedAndChangesNothing)
{
    const auto good = documentText (ReferenceLstm::random (1, 28, 2).toDocument());
    ResampledLstm1x28 rnn;
    load (rnn, good, 48000.0);
    rnn.prepare (48000.0, 64);
    const auto before = processInBlocks (rnn, testSignal (64, 1), 64);

    const std::string notJson = "{\"state_dict\": [1, 2";
    EXPECT_THROW (rnn.loadModel (notJson.data(), notJson.size(), 48000.0), nlohmann::json::parse_error);
    auto damaged = ReferenceLstm::random (1, 28, 3).toDocument();
    // Drops one of the 4 * 28 = 112 recurrent weight rows. The document uses another seed than the
    // good one, so even a partly applied load would change the output compared below.
    damaged["state_dict"]["rec.weight_hh_l0"].erase (0);
    const auto damagedText = documentText (damaged);
    EXPECT_THROW (rnn.loadModel (damagedText.data(), damagedText.size(), 48000.0), ModelLoadError);

    // Returns to the starting state that the first pass had; otherwise the state left by that pass
    // would make the outputs differ.
    rnn.prepare (48000.0, 64);
    EXPECT_EQ (processInBlocks (rnn, testSignal (64, 1), 64), before);
}

TEST (ResampledRNN, WeightsParsedOnceLoadAsTheDocumentDoes)
{
    const auto doc = ReferenceLstm::random (2, 24, 9).toDocument();
    const auto text = documentText (doc);
    // The sizes are inputs, then units, and must match the 2-24 network that receives the weights.
    const auto weights = readLstmStateDict (doc, 2, 24);

    ResampledLstm2x24 fromText, fromWeights;
    load (fromText, text, 88200.0);
    fromWeights.loadWeights (weights, 88200.0);
    EXPECT_EQ (fromWeights.modelSampleRate, 88200.0);

    auto x = testSignal (2000, 4);
    auto y = x;
    const std::vector<float> conditioning (x.size(), 0.7f);
    // Prepared after loading, because prepare() works from the model rate that the load has set.
    // The whole signal is processed as one block, so its length is the block size.
    for (auto* rnn : { &fromText, &fromWeights })
        rnn->prepare (44100.0, (int) x.size());
    fromText.process (x.data(), (int) x.size(), conditioning.data(), (int) conditioning.size(), false);
    fromWeights.process (y.data(), (int) y.size(), conditioning.data(), (int) conditioning.size(), false);
    EXPECT_EQ (x, y);
}
