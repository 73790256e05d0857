/*
 * Checks the vibe by running it on a test bench with repeatable noise as audio and a constant as
 * modulation. Outputs are compared between two benches, between settings, or with a copy of the
 * processor's own stages run by hand. The hand-run copy has to process the same blocks in the same
 * order as the bench, because the stages carry state from block to block. The remaining tests push
 * the modulation and the fast exponential far out of range.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/UniVibe.h>

using ferrox::test::ProcessorBench;
using ferrox::test::Signals;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 256;

/** Seeded noise on one audio channel and a constant modulation cable. */
Signals makeSignals (int numSamples, float modulation, int seed = 3)
{
    // A fixed seed makes repeated calls return the same noise, so separate renders can be compared
    // sample by sample. The values lie between -0.5 and 0.5.
    juce::Random random (seed);
    juce::AudioBuffer<float> in (1, numSamples);
    for (int n = 0; n < numSamples; ++n)
        in.setSample (0, n, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    juce::AudioBuffer<float> mod (1, numSamples);
    for (int n = 0; n < numSamples; ++n)
        mod.setSample (0, n, modulation);
    // The order is that of the processor's inputs: audio at 0, modulation at 1.
    return { in, mod };
}

/** Block b of a signal set, as its own signal set. */
Signals blockOf (const Signals& s, int b)
{
    // Block 1 is samples 256 to 511. The source must hold at least (b + 1) x blockSize samples, as
    // the copy does not shorten the last block.
    Signals out;
    for (const auto& buffer : s)
    {
        juce::AudioBuffer<float> part (buffer.getNumChannels(), blockSize);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            part.copyFrom (ch, 0, buffer, ch, b * blockSize, blockSize);
        out.push_back (part);
    }
    return out;
}
} // namespace

TEST (UniVibe, InstancesShareTheSeededStagesAndSoTheirOutput)
{
    UniVibe first, second;
    for (size_t i = 0; i < UniVibe::maxNumStages; ++i)
    {
        const auto& a = first.getStages()[i];
        const auto& b = second.getStages()[i];
        // An exact comparison of the coefficients: both instances must draw the same values, not
        // merely similar ones.
        EXPECT_EQ (std::tie (a.A, a.B, a.k, a.C2, a.F1, a.F2), std::tie (b.A, b.B, b.k, b.C2, b.F1, b.F2)) << i;
        EXPECT_TRUE (a.C2 >= 1.0e-10f && a.C2 <= 1.0e-6f && a.F2 >= 0.9f && a.F2 <= 1.01f && a.A >= -22000.0f && a.A <= -18000.0f) << i;
    }
    EXPECT_NE (first.getStages()[0].C2, first.getStages()[1].C2) << "the stages differ from each other";

    ProcessorBench one ("Solo-Vibe", fs, blockSize), two ("Solo-Vibe", fs, blockSize);
    for (auto* bench : { &one, &two })
    {
        bench->setParameter ("num_stages", 20.0f);
        // Without the cable both benches run on their own LFO, so equal output also needs equal
        // LFOs.
        bench->setInputConnected (1, false);
    }
    const auto in = makeSignals (4800, 0.0f);
    const auto a = one.run (in)[0];
    const auto b = two.run (in)[0];
    for (int n = 0; n < a.getNumSamples(); ++n)
        ASSERT_EQ (a.getSample (0, n), b.getSample (0, n)) << n;
}

TEST (UniVibe, StageCountIsTheIntegerPartOfTheParameter)
{
    UniVibe vibe;
    auto* param = vibe.getVTS().getParameter ("num_stages");
    // The text cuts the fraction off and does not round: 4.9 shows as 4 and 19.99 as 19.
    for (const auto [value, text] : { std::pair { 4.9f, "4" }, std::pair { 1.0f, "1" }, std::pair { 19.99f, "19" }, std::pair { 20.0f, "20" } })
        EXPECT_EQ (param->getText (param->convertTo0to1 (value), 16), text) << value;

    // A fresh bench for each render, so no stage state or cross-fade carries over from one count
    // to the next.
    const auto render = [] (float numStages) {
        ProcessorBench bench ("Solo-Vibe", fs, blockSize);
        bench.setParameter ("num_stages", numStages);
        return bench.run (makeSignals (2048, 0.4f))[0];
    };
    const auto four = render (4.0f), fourPointNine = render (4.9f), five = render (5.0f);
    for (int n = 0; n < four.getNumSamples(); ++n)
        ASSERT_EQ (four.getSample (0, n), fourPointNine.getSample (0, n)) << n;
    // One differing sample is enough. Without this check, a parameter with no effect at all would
    // pass the comparison above.
    bool differs = false;
    for (int n = 0; n < four.getNumSamples(); ++n)
        differs = differs || four.getSample (0, n) != five.getSample (0, n);
    EXPECT_TRUE (differs);
}

TEST (UniVibe, ACountChangeCrossFadesTheOutgoingChainOverOneBlock)
{
    struct Case
    {
        int from;
        int to;
        int outgoing; // stages in the fading chain
    };
    // Going up, the outgoing chain is the old one. Going down, it is one stage longer than the new
    // one: from 6 to 3, stage 4 fades out, not stage 6.
    for (const auto& c : { Case { 4, 6, 4 }, Case { 6, 3, 4 }, Case { 2, 20, 2 } })
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to);
        ProcessorBench bench ("Solo-Vibe", fs, blockSize);
        bench.setParameter ("mix", 1.0f); // the mixer passes the stages alone
        bench.setParameter ("num_stages", (float) c.from);
        // Preparing after the count is set lets the first block start on that count, with no fade
        // of its own.
        bench.prepare (fs, blockSize);
        const auto in = makeSignals (2 * blockSize, 0.3f);

        // The same stages, run by hand with the cable's modulation and the default intensity.
        auto stages = bench.processorAs<UniVibe>().getStages();
        for (auto& s : stages)
            s.prepare (fs, blockSize);
        const std::vector<float> lfo ((size_t) blockSize, 0.3f), depth ((size_t) blockSize, 0.5f);
        // Runs the stages from first up to, but not including, last, in place. Each call also
        // advances their state.
        const auto chain = [&] (juce::AudioBuffer<float>& buffer, int first, int last) {
            for (int i = first; i < last; ++i)
                stages[(size_t) i].process (buffer, buffer, lfo.data(), depth.data(), false, blockSize);
        };

        // Block 0 goes through both sides, which brings the hand-run stages to the bench's state
        // before the count changes.
        bench.process (blockOf (in, 0));
        auto steady = blockOf (in, 0)[0];
        chain (steady, 0, c.from);
        for (int n = 0; n < blockSize; ++n)
            ASSERT_FLOAT_EQ (bench.getOutput (0).getSample (0, n), steady.getSample (0, n)) << n;

        bench.setParameter ("num_stages", (float) c.to);
        bench.process (blockOf (in, 1));

        auto incoming = blockOf (in, 1)[0];
        juce::AudioBuffer<float> outgoing;
        // The stages common to both chains run once and their output is copied at the branch.
        // Running them a second time would advance their state twice.
        if (c.to > c.from)
        {
            chain (incoming, 0, c.from);
            outgoing.makeCopyOf (incoming);
            chain (incoming, c.from, c.to);
        }
        else
        {
            chain (incoming, 0, c.to);
            outgoing.makeCopyOf (incoming);
            chain (outgoing, c.to, c.outgoing);
        }
        for (int n = 0; n < blockSize; ++n)
        {
            // The weight is 0 at the first sample, which is purely the outgoing chain, 0.5 at
            // sample 128 and 255 / 256 at the last. The new chain stands alone only from the next
            // block on.
            const auto w = (float) n / (float) blockSize;
            const auto expected = incoming.getSample (0, n) * w + outgoing.getSample (0, n) * (1.0f - w);
            ASSERT_NEAR (bench.getOutput (0).getSample (0, n), expected, 1.0e-6f) << n;
        }
    }
}

TEST (UniVibe, HostileModulationKeepsTheOutputFiniteAndRecoversAtOnce)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorBench bench ("Solo-Vibe", rate, blockSize);
        bench.setParameter ("intensity", 1.0f);
        bench.setParameter ("num_stages", 20.0f);
        bench.prepare (rate, blockSize);

        // In range: at 44.1 kHz a stage with a small C2 reaches its corner limit at the bottom of the sweep.
        for (int b = 0; b < 8; ++b)
        {
            bench.process (makeSignals (blockSize, -1.0f));
            ASSERT_GT (bench.getOutput (0).getRMSLevel (0, 0, blockSize), 0.01f) << "block " << b;
        }

        // Ten times the range used above, with the sign flipped from block to block, so the sweep
        // is thrown from one extreme to the other.
        for (const auto cable : { 10.0f, -10.0f, 10.0f, -10.0f })
        {
            bench.process (makeSignals (blockSize, cable));
            for (int n = 0; n < blockSize; ++n)
                ASSERT_TRUE (std::isfinite (bench.getOutput (0).getSample (0, n))) << cable;
        }

        // No block is allowed for recovery: a non-finite value kept in a stage's state would show
        // here at once.
        bench.process (makeSignals (blockSize, 0.5f));
        const auto& out = bench.getOutput (0);
        for (int n = 0; n < blockSize; ++n)
            ASSERT_TRUE (std::isfinite (out.getSample (0, n)));
        EXPECT_GT (out.getRMSLevel (0, 0, blockSize), 0.01f) << "the chain plays again in the first block back in range";
    }
}

TEST (UniVibe, FastExp2FollowsTheExponentialAndSaturates)
{
    // The ratio makes this a relative error. At -20 the true value is about 1e-6, which an
    // absolute tolerance of 1e-3 would accept even for a result of 0.
    for (float m = -20.0f; m <= 20.0f; m += 0.37f)
        EXPECT_NEAR (UniVibeStage::fastExp2 (m) / std::exp2 (m), 1.0f, 1.0e-3f) << m;

    // 2^128 is beyond the range of a float, so larger exponents are held at 127. At the other end
    // the result may be tiny or 0, but not negative.
    EXPECT_EQ (UniVibeStage::fastExp2 (300.0f), UniVibeStage::fastExp2 (127.0f));
    EXPECT_TRUE (std::isfinite (UniVibeStage::fastExp2 (1.0e30f)));
    EXPECT_GE (UniVibeStage::fastExp2 (-300.0f), 0.0f);
    EXPECT_LT (UniVibeStage::fastExp2 (-300.0f), 1.0e-37f);
}
