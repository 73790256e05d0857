/*
 * Counts allocations while networks process audio and requires zero. Models are built and prepared
 * outside the counted lambda, so the count covers the processing calls alone. The resampled
 * networks, the dispatched LSTM models in both builds and the DeduModel take turns on one signal
 * buffer, and a last test shows that the counter reacts.
 */
#include "NeuralTestHelpers.h"

#include <support/AllocationCounter.h>
#include <thrum/neural/ResampledRNN.h>

using namespace ferrox::neural;
using namespace ferrox::neural::test;
using ferrox::test::ScopedAllocationCounter;

namespace
{
// The count is read while the counter is in scope, and the caller's EXPECT macro compares it after
// the counter has gone, so GoogleTest's own allocations stay out of it.
template <typename Fn>
std::size_t allocationsOf (Fn&& fn)
{
    ScopedAllocationCounter counter;
    fn();
    return counter.getNumAllocations();
}
} // namespace

// The audio thread runs these; everything they use is sized in prepare.
TEST (NeuralNoAllocation, BlockProcessingNeverAllocates)
{
    auto x = testSignal (512, 1);
    const auto c = conditioningFor (2, x.size());

    for (const auto hostRate : { 48000.0, 44100.0, 96000.0, 100000.0 })
    {
        ResampledLstm1x28 small;
        ResampledLstm2x24 conditioned;
        ResampledGru1x8 gru;
        small.prepare (hostRate, 512);
        conditioned.prepare (hostRate, 512);
        gru.prepare (hostRate, 512);

        EXPECT_EQ (allocationsOf ([&]
                                  {
                                      for (int block = 0; block < 4; ++block)
                                      {
                                          small.process (x.data(), 512);
                                          conditioned.process (x.data(), 512, c.data(), 100, block % 2 == 0); // short conditioning: held
                                          gru.process (x.data(), 512);
                                      }
                                  }),
                   0u)
            << hostRate;
    }

    for (const bool avx : { false, true })
    {
        // Uses continue because GTEST_SKIP would leave the whole test and lose the DeduModel check
        // below.
        if (avx && ! juce::SystemStats::hasAVX())
            continue;
        DispatchedLstmModel<LstmModel1x40> amp;
        DispatchedLstmModel<LstmModel2x40> conditionedAmp;
        if (avx)
        {
            amp.useAvxBuild();
            conditionedAmp.useAvxBuild();
        }
        amp.prepare (2.1768708f);
        conditionedAmp.prepare (1.0884354f);
        EXPECT_EQ (allocationsOf ([&]
                                  {
                                      amp.processBlock (x.data(), 512, true);
                                      conditionedAmp.processBlock (x.data(), c.data(), 512, true);
                                  }),
                   0u);
    }

    auto dedu = std::make_unique<DeduModel>();
    dedu->reset();
    EXPECT_EQ (allocationsOf ([&]
                              {
                                  for (const auto sample : x)
                                      dedu->forward (sample);
                              }),
               0u);
}

TEST (NeuralNoAllocation, TheCounterSeesTheHistoriesOfPrepare)
{
    // Backs up the zero counts above: if the counter missed the history allocated by prepare(3),
    // those checks would pass whatever the processing did.
    auto model = std::make_unique<LstmModel1x28<SseBuild>>();
    EXPECT_GT (allocationsOf ([&] { model->prepare (3); }), 0u);
}
