/*
 * Runs SpringReverbProcessor on whole blocks and judges the result against the dry input, a bare
 * SpringReverb tank or a second processor instance. A Spring fixture sets its parameters, prepares
 * the processor and then processes buffers in place, so a test that needs the dry signal keeps its
 * own copy. Two timings recur in the numbers: the wet signal lags by one rebuffer, 96 samples at
 * 48 kHz, and its level ramps up after a prepare.
 */
#include <thrum/processors/other/SpringReverbProcessor.h>

#include <support/AllocationCounter.h>
#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace ferrox::test;

namespace
{
// Parameters are applied before the prepare, so the processor starts from them. A test that needs
// a change the processor sees while running must call setParameter itself after construction.
struct Spring
{
    explicit Spring (std::initializer_list<std::pair<const char*, float>> parameters = {}, double rate = 48000.0, int blockSize = 512)
    {
        for (const auto& [id, value] : parameters)
            setParameter (*processor, id, value);
        processor->prepareProcessing (rate, blockSize);
    }

    void run (juce::AudioBuffer<float>& block) { processor->processAudioBlock (block); }

    std::unique_ptr<SpringReverbProcessor> processor = std::make_unique<SpringReverbProcessor>();
};

// The same seed gives the same samples within one build, so tests can vary the input per block and
// still repeat it. One generator fills channel 0 and then channel 1, so the two sides differ.
juce::AudioBuffer<float> noise (int channels, int numSamples, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, uniform (rng));
    return buffer;
}

TEST (SpringReverbProcessor, WetLagsDryByTheRebufferSize)
{
    // The lag is one millisecond rounded to whole samples, then doubled: 44.1 becomes 44 and gives
    // 88, 48 gives 96.
    for (const auto& [rate, lag] : { std::pair { 44100.0, 88 }, std::pair { 48000.0, 96 } })
    {
        SCOPED_TRACE (rate);
        Spring spring ({ { "mix", 1.0f } }, rate, 512);
        EXPECT_EQ (spring.processor->getWetLatencySamples(), lag);

        // The same tank run on its own, with the processor's default controls.
        SpringReverb tank (rate, 1);
        tank.prepareRebuffering ({ rate, 512, 2 });

        // Silence first, so the wet ramp of the first blocks is over.
        juce::AudioBuffer<float> silence (2, 512);
        // 20 blocks of 512 are 10240 samples, more than twice the 4800-sample ramp at 48 kHz.
        for (int i = 0; i < 20; ++i)
        {
            silence.clear();
            spring.run (silence);
            // The processor wrote its output into this buffer, so it is cleared again before the
            // tank gets it.
            silence.clear();
            tank.setParams (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
            tank.processBlock (ferrox::BlockView { silence });
        }

        double wetEnergy = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            const auto input = noise (2, 512, (unsigned) b);
            auto block = input;
            spring.run (block);
            auto alone = input;
            tank.setParams (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
            tank.processBlock (ferrox::BlockView { alone });

            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                {
                    // The dry signal stays at full level even with mix at 1, so subtracting the
                    // input leaves the wet part.
                    const auto wet = block.getSample (ch, n) - input.getSample (ch, n);
                    // Only silence has gone through the tank when the first noise block starts, so
                    // its first rebuffer of wet output must be exactly zero.
                    if (b == 0 && n < lag)
                        ASSERT_EQ (wet, 0.0f) << n;
                    // The small tolerance covers the float rounding of adding the wet signal to
                    // the dry one and subtracting the dry one again.
                    ASSERT_NEAR (wet, alone.getSample (ch, n), 1.0e-6f) << b << ":" << n;
                    wetEnergy += wet * wet;
                }
        }
        // Two silent outputs would also match, so the wet signal must carry real energy.
        EXPECT_GT (wetEnergy, 1.0e-3);
    }
}

TEST (SpringReverbProcessor, MixZeroPassesTheInputUnchanged)
{
    Spring spring ({ { "mix", 0.0f }, { "shake", 1.0f }, { "chaos", 1.0f } });
    for (int i = 0; i < 20; ++i)
    {
        const auto input = noise (2, 512, (unsigned) i);
        auto block = input;
        spring.run (block);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (block.getSample (ch, n), input.getSample (ch, n));
    }
}

TEST (SpringReverbProcessor, FirstBlockRampsTheWetLevelFromZero)
{
    // A shake raised after the prepare knocks the silent tank, so the output is pure wet signal.
    Spring ramped ({ { "mix", 1.0f } });
    setParameter (*ramped.processor, "shake", 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    ramped.run (block);
    double early = 0.0;
    // The first 96 samples are the rebuffering lag, so this window holds the first 16 samples that
    // can carry wet signal. Even counted from the block start, the ramp has reached only 112 /
    // 4800, about 2.3 %.
    for (int n = 96; n < 112; ++n)
        early = std::max (early, (double) std::abs (block.getSample (0, n)));
    // 16 samples into a 4800-sample ramp the wet gain is below 3 %.
    EXPECT_LT (early, 0.03 * 4.0);
}

TEST (SpringReverbProcessor, APreparationIsNotAShake)
{
    // Shake held above 0.5 through a prepare (a host's re-preparation, a reloaded
    // session): silence stays silent, at every rate. Only a new rise knocks the tank.
    const auto peakOfSilence = [] (Spring& spring, int numBlocks)
    {
        auto peak = 0.0f;
        juce::AudioBuffer<float> block (2, 512);
        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            spring.run (block);
            peak = std::max (peak, block.getMagnitude (0, 512));
        }
        return peak;
    };

    for (const auto rate : { 48000.0, 96000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        Spring spring ({ { "shake", 0.75f }, { "mix", 1.0f } }, rate, 512);
        // 40 blocks are 20480 samples. At 768 kHz the rebuffer is 1536 samples, or three blocks,
        // so a knock would have time to come out at each rate.
        EXPECT_EQ (peakOfSilence (spring, 40), 0.0f);

        // One block has to run with shake at zero, so that the low value is seen and the next
        // setting counts as a new rise.
        setParameter (*spring.processor, "shake", 0.0f);
        peakOfSilence (spring, 1);
        setParameter (*spring.processor, "shake", 1.0f);
        EXPECT_GT (peakOfSilence (spring, 40), 0.01f) << "a rise above 0.5 knocks";

        // The tank was knocked just before, so exact silence also requires the prepare to clear
        // the tail.
        spring.processor->prepareProcessing (rate, 512);
        EXPECT_EQ (peakOfSilence (spring, 40), 0.0f) << "prepared again with the knob still up";
    }
}

TEST (SpringReverbProcessor, AMonoStereoChangeDropsThePendingWetSamples)
{
    for (const bool changeLayout : { false, true })
    {
        Spring spring ({ { "mix", 1.0f } }, 48000.0, 512);
        for (int i = 0; i < 10; ++i)
        {
            // 10 blocks of 512 are 5120 samples, past the 4800-sample ramp, so pending samples
            // would play at full level.
            auto block = noise (changeLayout ? 2 : 1, 512, (unsigned) i);
            spring.run (block);
        }

        // One rebuffer's worth of silence: it plays what was pending, unless the layout changed.
        juce::AudioBuffer<float> silence (1, 96);
        silence.clear();
        spring.run (silence);
        const auto level = silence.getMagnitude (0, 0, 96);
        if (changeLayout)
            EXPECT_EQ (level, 0.0f);
        else
            EXPECT_GT (level, 1.0e-4f);
    }
}

TEST (SpringReverbProcessor, DeterministicWithoutChaosOrShake)
{
    Spring a ({ { "mix", 1.0f } });
    Spring b ({ { "mix", 1.0f } });
    for (int i = 0; i < 20; ++i)
    {
        auto x = noise (2, 512, (unsigned) i);
        auto y = x;
        a.run (x);
        b.run (y);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (x.getSample (ch, n), y.getSample (ch, n));
    }
}

TEST (SpringReverbProcessor, ShorterAndMonoBlocksDoNotAllocate)
{
    Spring spring ({}, 48000.0, 512);
    auto stereo = noise (2, 512);
    // A first block outside the count keeps one-time work of the first call out of the result.
    spring.run (stereo);

    auto mono = noise (1, 100);
    auto shortStereo = noise (2, 37);
    const auto allocations = countAllocations ([&]
    {
        // The layout goes from stereo to mono and back inside the count, so dropping the pending
        // samples must not allocate either.
        spring.run (mono);
        spring.run (shortStereo);
        spring.run (stereo);
    });
    EXPECT_EQ (allocations, 0);
}

TEST (SpringReverbProcessor, PassesThroughAfterReleaseMemory)
{
    Spring spring ({ { "mix", 1.0f } });
    spring.processor->releaseMemory();
    const auto input = noise (2, 256);
    auto block = input;
    // No prepare follows the release, so even with mix at 1 the block must come back bit for bit.
    spring.run (block);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (block.getSample (ch, n), input.getSample (ch, n));
}
} // namespace
