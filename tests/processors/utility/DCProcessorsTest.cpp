/*
 * Checks a high-pass filter and a ramped offset by running them on synthetic blocks and comparing
 * the samples with closed-form values. The filter is measured as a steady sine gain, and the
 * offset is read straight from the output of a silent input. Blocks are processed in place, so a
 * buffer has to be refilled before it can serve as fresh input, and a prepare comes before the
 * first block.
 */
#include <support/ProcessorBench.h>

#include <thrum/processors/utility/DCBias.h>
#include <thrum/processors/utility/DCBlocker.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

TEST (DCBlockerTest, SecondOrderButterworthHighPassAtTheDefault30Hz)
{
    DCBlocker blocker;
    EXPECT_EQ (blocker.getName(), "DC Blocker");
    EXPECT_EQ (blocker.getCategory(), ProcessorCategory::Utility);

    // |H|^2 = r^4 / (1 + r^4) with r = f / 30 Hz.
    for (const auto freq : { 10.0, 30.0, 100.0, 1000.0 })
    {
        blocker.prepare (48000.0, 480);
        const auto gain = steadySineGain (freq, 48000.0, 480, [&] (auto& b) { blocker.processAudio (b); });
        // At 10 Hz r is 1/3, so r4 is 1/81 and the gain about 0.11; at 30 Hz r4 is 1 and the gain
        // 0.707.
        const auto r4 = std::pow (freq / 30.0, 4.0);
        EXPECT_NEAR (gain, std::sqrt (r4 / (1.0 + r4)), 0.01) << freq;
    }
}

TEST (DCBlockerTest, RemovesDCFromEachChannelAndFollowsTheCutoffAtTheNextBlock)
{
    DCBlocker blocker;
    blocker.prepare (48000.0, 4800);
    juce::AudioBuffer<float> buffer (2, 4800);
    // Ten blocks of 4800 samples are one second, long enough for the filter's step response to die
    // away before the last sample is read.
    for (int b = 0; b < 10; ++b)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch == 0 ? 1.0f : -0.5f, 4800);
        blocker.processAudio (buffer);
    }
    EXPECT_LT (std::abs (buffer.getSample (0, 4799)), 1.0e-4f);
    EXPECT_LT (std::abs (buffer.getSample (1, 4799)), 1.0e-4f);

    setParameter (blocker, "freq", 5.0f);
    blocker.prepare (48000.0, 480);
    const auto gainAt10 = steadySineGain (10.0, 48000.0, 480, [&] (auto& b) { blocker.processAudio (b); });
    EXPECT_NEAR (gainAt10, 0.97, 0.01); // r = 2: sqrt (16 / 17)
}

TEST (DCBlockerTest, ProcessingDoesNotAllocate)
{
    DCBlocker blocker;
    blocker.prepare (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, 100.0, 48000.0, 0);
    EXPECT_EQ (ferrox::test::countAllocations ([&] { blocker.processAudio (buffer); }), 0);
}

TEST (DCBiasTest, OffsetRampsOverATenthOfASecondAtEachRate)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        DCBias bias (nullptr);
        // Set before the prepare, yet the ramp below is expected to start from zero: a new bias is
        // taken up by a block, not by the prepare.
        setParameter (bias, "bias", 1.0f);
        bias.prepare (rate, 8192);
        const auto rampLength = (int) std::floor (0.1 * rate);

        // 8192 samples outlast both ramps (4410 and 4800), so one block shows the ramp and the
        // settled offset after it.
        juce::AudioBuffer<float> buffer (2, 8192);
        buffer.clear();
        bias.processAudio (buffer);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Sample k of the ramp holds (k + 1) / rampLength: at 48 kHz the first is 1/4800,
            // sample 2399 is 0.5 and sample 4799 is the first to reach 1.
            EXPECT_NEAR (buffer.getSample (ch, 0), 1.0f / (float) rampLength, 1.0e-6f) << rate;
            EXPECT_NEAR (buffer.getSample (ch, rampLength / 2 - 1), 0.5f, 1.0e-4f) << rate;
            EXPECT_LT (buffer.getSample (ch, rampLength - 2), 1.0f) << rate;
            EXPECT_FLOAT_EQ (buffer.getSample (ch, rampLength - 1), 1.0f) << rate;
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 8191), 1.0f) << rate;
        }
    }
}

TEST (DCBiasTest, APrepareEndsARampAtItsTargetAndZeroBiasLeavesTheSignal)
{
    DCBias bias (nullptr);
    bias.prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 512);
    fillSine (buffer, 100.0, 48000.0, 0);
    juce::AudioBuffer<float> original (buffer);
    bias.processAudio (buffer);
    EXPECT_EQ (buffer.getSample (0, 100), original.getSample (0, 100));

    setParameter (bias, "bias", -0.5f);
    bias.processAudio (buffer); // a ramp towards -0.5 is under way
    // Only 512 of the ramp's 4800 samples have run here. The next block must start at the full
    // -0.5, not at an intermediate value.
    bias.prepare (96000.0, 512);
    buffer.clear();
    bias.processAudio (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), -0.5f);
}
