/*
 * Checks a smoother that turns a changing value into a buffer with one value per sample, and a
 * gain stage built on it. prepare() sets sample rate and block size, process() then fills the
 * buffer for one block, and isRamping() tells whether that block held a ramp. The value comes from
 * an argument, an attached parameter or an attached atomic, and a mapping is applied before
 * smoothing, so ramps run in mapped units. Many expected numbers rest on the default ramp of 0.05
 * seconds, which is 2400 samples at 48 kHz.
 */
#include <thrum/core/ParamUtils.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

using namespace ferrox;

namespace
{
/** Runs the smoother over numSamples in blocks of blockSize and returns every sample. */
template <typename Smoother, typename T>
std::vector<T> runBlocks (Smoother& smoother, T value, int numSamples, int blockSize, std::vector<bool>* rampingPerBlock = nullptr)
{
    std::vector<T> out;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        // The last block may be shorter: 2912 samples in blocks of 512 end with one of 352.
        const auto n = std::min (blockSize, numSamples - done);
        smoother.process (value, n);
        // Copied after each block because the next process() writes to the same buffer.
        out.insert (out.end(), smoother.getBuffer(), smoother.getBuffer() + n);
        if (rampingPerBlock != nullptr)
            rampingPerBlock->push_back (smoother.isRamping());
    }
    return out;
}
} // namespace

TEST (SmoothedBufferValueTest, AnUnchangedValueGivesAConstantMappedBuffer)
{
    SmoothedBufferValue<float> smoothed;
    smoothed.mapping = [] (float x) { return x * 2.0f; };
    smoothed.prepare (48000.0, 64);

    smoothed.process (0.0f, 64); // the value it was reset to
    EXPECT_FALSE (smoothed.isRamping());

    // With a zero ramp the value 3 applies at once, so the normal ramp time can come back while
    // the smoother already rests at its target, the mapped 6. Other tests below use the same steps
    // to choose a starting value.
    smoothed.setRampLengthSeconds (0.0);
    smoothed.process (3.0f, 64);
    smoothed.setRampLengthSeconds (0.05);
    for (int block = 0; block < 3; ++block)
    {
        smoothed.process (3.0f, 64);
        EXPECT_FALSE (smoothed.isRamping());
        for (int n = 0; n < 64; ++n)
            ASSERT_EQ (smoothed.getBuffer()[n], 6.0f);
    }
}

TEST (SmoothedBufferValueTest, ResettingWithoutASourceKeepsTheMappedValue)
{
    SmoothedBufferValue<float> smoothed;
    smoothed.mapping = [] (float db) { return juce::Decibels::decibelsToGain (db); };
    smoothed.setRampLengthSeconds (0.0);
    smoothed.prepare (48000.0, 16);
    smoothed.process (-6.0f, 16);
    // About 0.501, the linear gain for -6 dB. Mapped a second time, it would be read as 0.501 dB
    // and give about 1.06.
    const auto gain = smoothed.getCurrentValue();

    // A new ramp time and a new sample rate both reset; the gain must not be re-mapped as if it were dB.
    smoothed.setRampLengthSeconds (0.05);
    smoothed.prepare (96000.0, 16);
    smoothed.reset();
    EXPECT_EQ (smoothed.getCurrentValue(), gain);

    // The same input as before the resets, so its mapped value equals the current one and no ramp
    // may start.
    smoothed.process (-6.0f, 16);
    EXPECT_FALSE (smoothed.isRamping());
    EXPECT_EQ (smoothed.getBuffer()[15], gain);
}

TEST (SmoothedBufferValueTest, LinearRampSpans2400SamplesAt48kHzAcrossBlocks)
{
    SmoothedBufferValue<float> smoothed;
    smoothed.prepare (48000.0, 512);

    std::vector<bool> ramping;
    // The ramp ends with index 2399, inside the fifth block, which covers 2048 to 2559. That gives
    // five true flags and one false for the remaining 352 samples.
    const auto out = runBlocks (smoothed, 1.0f, 2400 + 512, 512, &ramping);

    // The first sample is already one step along: index n holds (n + 1) / 2400, which puts the
    // target on index 2399 and not on 2400.
    EXPECT_NEAR (out[0], 1.0f / 2400.0f, 1.0e-9f);
    for (int n = 1; n < 2399; ++n)
    {
        ASSERT_NEAR (out[(size_t) n] - out[(size_t) n - 1], 1.0f / 2400.0f, 2.0e-7f) << "sample " << n;
        ASSERT_NEAR (out[(size_t) n], (float) (n + 1) / 2400.0f, 5.0e-5f) << "sample " << n;
    }
    EXPECT_EQ (out[2399], 1.0f); // exactly the target at the end of the ramp
    EXPECT_LT (out[2398], 1.0f);
    for (size_t n = 2400; n < out.size(); ++n)
        ASSERT_EQ (out[n], 1.0f);

    // Five blocks carry the ramp (the fifth partly), the next ones are constant.
    EXPECT_EQ (ramping, (std::vector<bool> { true, true, true, true, true, false }));
    smoothed.process (1.0f, 512);
    EXPECT_FALSE (smoothed.isRamping());
}

TEST (SmoothedBufferValueTest, RampLengthFollowsTheSampleRate)
{
    // The default 0.05 seconds give 44100 * 0.05 = 2205 and 96000 * 0.05 = 4800 steps, and the
    // last step lands on index steps - 1.
    for (const auto& [sampleRate, steps] : { std::pair { 44100.0, 2205 }, std::pair { 96000.0, 4800 } })
    {
        SmoothedBufferValue<double> smoothed;
        smoothed.prepare (sampleRate, steps + 1);
        smoothed.process (1.0, steps + 1);
        EXPECT_LT (smoothed.getBuffer()[steps - 2], 1.0);
        EXPECT_EQ (smoothed.getBuffer()[steps - 1], 1.0);
    }
}

TEST (SmoothedBufferValueTest, ChangesWithinFloatRoundingStartNoRamp)
{
    SmoothedBufferValue<float> smoothed;
    smoothed.prepare (48000.0, 16);
    smoothed.setRampLengthSeconds (0.0);
    smoothed.process (1.0f, 16);
    smoothed.setRampLengthSeconds (0.05);

    // Floats just above 1 are about 1.19e-7 apart, so adding 5.0e-8 rounds back to 1.0f and the
    // target stays the same. The 1.0e-6 below moves it by about eight such steps.
    smoothed.process (1.0f + 5.0e-8f, 16);
    EXPECT_FALSE (smoothed.isRamping());

    smoothed.process (1.0f + 1.0e-6f, 16);
    EXPECT_TRUE (smoothed.isRamping());
}

TEST (SmoothedBufferValueTest, RampsShorterThanOneSampleApplyAtOnce)
{
    for (const auto seconds : { 0.0, 1.0e-6 }) // 0 and 0.048 samples at 48 kHz
    {
        SmoothedBufferValue<float> smoothed;
        // Set before prepare() here and after it in the test above; the ramp length has to take
        // effect in either order.
        smoothed.setRampLengthSeconds (seconds);
        smoothed.prepare (48000.0, 8);

        smoothed.process (0.7f, 8);
        EXPECT_FALSE (smoothed.isRamping());
        EXPECT_EQ (smoothed.getBuffer()[0], 0.7f);
        EXPECT_EQ (smoothed.getCurrentValue(), 0.7f);
    }
}

TEST (SmoothedBufferValueTest, ANewTargetMidRampRestartsFromTheCurrentValue)
{
    SmoothedBufferValue<float> smoothed;
    smoothed.prepare (48000.0, 2400);

    // Half of the 2400-sample ramp, so the value stops near 0.5.
    smoothed.process (1.0f, 1200);
    const auto halfWay = smoothed.getCurrentValue();
    EXPECT_NEAR (halfWay, 0.5f, 1.0e-5f);

    smoothed.process (0.0f, 2400);
    const auto* out = smoothed.getBuffer();
    EXPECT_NEAR (out[0], halfWay - halfWay / 2400.0f, 1.0e-6f);
    // A ramp that used only the 1200 samples left over would have reached 0 by now, while a full
    // new one is at about 0.25.
    EXPECT_NEAR (out[1199], halfWay * 0.5f, 5.0e-5f); // the full ramp time again, not what was left
    EXPECT_GT (out[2398], 0.0f);
    EXPECT_EQ (out[2399], 0.0f);
}

TEST (SmoothedBufferValueTest, MultiplicativeRampStepsByAConstantFactor)
{
    SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> smoothed;
    smoothed.prepare (4.0, 4); // four samples a second
    smoothed.setRampLengthSeconds (0.0);
    // A multiplicative ramp cannot leave zero, as multiplying zero gives zero, so a start of 0.5
    // is set first without a ramp.
    smoothed.process (0.5f, 1);
    smoothed.setRampLengthSeconds (1.0); // four steps

    // From 0.5 to 2 is a factor of 4 in four steps, so each step multiplies by the fourth root of
    // 4, about 1.414: 0.707, 1, 1.414, 2.
    smoothed.process (2.0f, 4);
    const auto* out = smoothed.getBuffer();
    EXPECT_NEAR (out[0], 0.70710678f, 1.0e-5f);
    EXPECT_NEAR (out[1], 1.0f, 1.0e-5f);
    EXPECT_NEAR (out[2], 1.41421356f, 1.0e-5f);
    EXPECT_EQ (out[3], 2.0f);
}

TEST (SmoothedBufferValueTest, ParameterSourceIsReadThroughItsCurrentValue)
{
    ParameterList params;
    ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", -24.0f, 24.0f, -6.0f, -1000.0f);
    auto& gain = dynamic_cast<FloatParameter&> (*params[0]);

    SmoothedBufferValue<double> smoothed;
    smoothed.mapping = [] (double db) { return juce::Decibels::decibelsToGain (db); };
    // Attached before prepare(), which resets to the source's value: -6 dB, about 0.501 after the
    // mapping.
    smoothed.attachParameter (&gain);
    smoothed.prepare (48000.0, 256);
    EXPECT_NEAR (smoothed.getCurrentValue(), juce::Decibels::decibelsToGain (-6.0), 1.0e-5); // jumped, no ramp

    smoothed.process (256);
    EXPECT_FALSE (smoothed.isRamping());

    // The host-side setter takes a value from 0 to 1, so 0 dB has to be converted first.
    gain.setValueNotifyingHost (gain.convertTo0to1 (0.0f));
    smoothed.process (256);
    EXPECT_TRUE (smoothed.isRamping()); // the ramp runs in the mapped (linear gain) domain
    // About 0.000208 in linear gain. A ramp in dB would take steps of 6 / 2400 dB and would not
    // move by equal amounts of gain.
    const auto step = (1.0 - juce::Decibels::decibelsToGain (-6.0)) / 2400.0;
    EXPECT_NEAR (smoothed.getBuffer()[0], juce::Decibels::decibelsToGain (-6.0) + step, 1.0e-6);

    // Modulation reaches the smoother through getCurrentValue.
    gain.applyMonophonicModulation (-0.25);
    // A modulation of -0.25 is a quarter of the 48 dB range downwards, from 0 dB to -12 dB.
    // reset() jumps there, so the ramp still under way does not have to finish first.
    smoothed.reset();
    EXPECT_NEAR (smoothed.getCurrentValue(), juce::Decibels::decibelsToGain (-12.0), 1.0e-5);
}

TEST (SmoothedBufferValueTest, RawSourceAndNoSource)
{
    std::atomic<float> raw { 0.25f };
    SmoothedBufferValue<double> withRaw;
    // The smoother keeps the address and reads it again in process(), which is how it notices the
    // later 0.5, so the atomic must outlive it.
    withRaw.attachParameter (&raw);
    withRaw.prepare (48000.0, 32);
    EXPECT_EQ (withRaw.getCurrentValue(), 0.25);
    raw = 0.5f;
    withRaw.process (32);
    EXPECT_TRUE (withRaw.isRamping());

    // Without a source, process() without a value leaves everything as it was.
    SmoothedBufferValue<double> noSource;
    noSource.prepare (48000.0, 32);
    noSource.process (1.0, 32);
    const std::vector<double> before (noSource.getBuffer(), noSource.getBuffer() + 32);
    noSource.process (32);
    EXPECT_EQ (std::vector<double> (noSource.getBuffer(), noSource.getBuffer() + 32), before);
    EXPECT_TRUE (noSource.isRamping());
}

TEST (SmoothedBufferValueTest, PrepareKeepsTheBufferAndProcessNeverAllocates)
{
    ParameterList params;
    ParamUtils::createPercentParameter (params, { "mix", 0 }, "Mix", 0.5f);
    auto& mix = dynamic_cast<FloatParameter&> (*params[0]);

    SmoothedBufferValue<float> smoothed;
    smoothed.mapping = [] (float x) { return x * x; };
    smoothed.prepare (48000.0, 4);
    smoothed.process (1.0f, 4);
    const std::vector<float> firstBlock (smoothed.getBuffer(), smoothed.getBuffer() + 4);

    smoothed.prepare (48000.0, 512); // grows: kept samples stay, new ones are zero
    EXPECT_EQ (std::vector<float> (smoothed.getBuffer(), smoothed.getBuffer() + 4), firstBlock);
    for (int n = 4; n < 512; ++n)
        ASSERT_EQ (smoothed.getBuffer()[n], 0.0f);
    // The start of the buffer must lie on a 32-byte boundary, also after it has grown.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (smoothed.getBuffer()) % 32, 0u);

    smoothed.attachParameter (&mix);
    // Taken after the last prepare(), which may move the buffer. From here on the address must not
    // change.
    const auto* storage = smoothed.getBuffer();
    {
        const test::ScopedAllocationCounter selfCheck;
        std::vector<float> allocates (16);
        ASSERT_EQ (selfCheck.getNumAllocations(), 1u); // the counter does see allocations
    }
    {
        const test::ScopedAllocationCounter allocations;
        smoothed.process (512);
        smoothed.process (0.9f, 512); // ramping
        smoothed.process (0.9f, 300);
        // After 512 + 300 samples the 2400-sample ramp has 1588 left, so the first four of these
        // blocks still ramp and the other six are constant. Both paths are thus covered by the
        // allocation count.
        for (int block = 0; block < 10; ++block)
            smoothed.process (0.9f, 512); // constant
        EXPECT_EQ (allocations.getNumAllocations(), 0u);
    }
    EXPECT_EQ (smoothed.getBuffer(), storage);
}

TEST (SmoothedGainTest, MultipliesByTheRampAfterAChangeAndByAConstantOtherwise)
{
    SmoothedGain gain;
    gain.gain = 0.5f;
    gain.smoothing.prepare (48000.0, 1200);
    gain.smoothing.setRampLengthSeconds (0.0);

    juce::AudioBuffer<float> buffer (2, 1200);
    // The gain is applied in place, so the buffer is filled with ones before each call; each
    // output sample is then the gain itself.
    const auto processOnes = [&] (int numSamples) {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, numSamples);
        gain.process (BlockView { buffer, numSamples });
    };

    processOnes (1200); // jumps to 0.5 with a zero ramp
    gain.smoothing.setRampLengthSeconds (0.05);
    processOnes (1200);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 1200; ++n)
            ASSERT_EQ (buffer.getSample (ch, n), 0.5f);

    gain.gain = 1.0f;
    // Two blocks of 1200 make up the whole ramp; the second starts at 0.5 + 0.5 * 1201 / 2400,
    // about 0.75. Both channels must see the same values, so the smoother may advance once per
    // block and not once per channel.
    for (int block = 0; block < 2; ++block)
    {
        processOnes (1200);
        EXPECT_TRUE (gain.smoothing.isRamping());
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 1200; ++n)
                ASSERT_NEAR (buffer.getSample (ch, n), 0.5f + 0.5f * (float) (block * 1200 + n + 1) / 2400.0f, 5.0e-5f);
    }

    // The ramp ended with the last sample of the block before, so this one is multiplied by
    // exactly 1.
    processOnes (1200);
    EXPECT_FALSE (gain.smoothing.isRamping());
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 1200; ++n)
            ASSERT_EQ (buffer.getSample (ch, n), 1.0f);
}
