/*
 * Drives a reverb that gives two output channels even for a mono input, largely through a small
 * wrapper that sets parameters, prepares the processor and finds the buffer holding each result.
 * Inputs are seeded noise, constant levels or silence, so runs are repeatable. The tail, the
 * pre-delays and the input level they follow build up from block to block, which makes the number
 * and order of runs part of each check.
 */
#include <thrum/processors/other/SmoothReverb.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace ferrox::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A prepared reverb driven block by block, as the graph drives it. */
struct Reverb
{
    // processor is declared last, but its default initialiser runs before this body, so it can be
    // used here.
    explicit Reverb (std::initializer_list<std::pair<const char*, float>> parameters = {}, double rate = sampleRate)
    {
        for (const auto& [id, value] : parameters)
            setParameter (*processor, id, value);
        processor->prepareProcessing (rate, blockSize);
    }

    /** Runs one block; returns what output port 0 publishes (the block itself when no buffer is set). */
    const juce::AudioBuffer<float>& run (juce::AudioBuffer<float>& block)
    {
        processor->processAudioBlock (block);
        // The reference may point into the processor or at the caller's block, so its contents
        // have to be read before the next run overwrites them.
        const auto* out = processor->getOutputBuffer (0);
        return out != nullptr ? *out : block;
    }

    std::unique_ptr<SmoothReverb> processor = std::make_unique<SmoothReverb>();
};

// The generator comes in by reference, so successive blocks continue one sequence instead of
// repeating. A peak of 0 gives silence, which the pre-delay test relies on.
void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng, float peak)
{
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (ch, n, uniform (rng));
}

TEST (SmoothReverb, OutputHasTwoChannelsForAMonoInput)
{
    ProcessorBench bench ("Smooth Reverb", sampleRate, blockSize);
    bench.setParameter ("mix", 1.0f);
    const auto outputs = bench.run (bench.makeInputs (TestSignal::Noise, 1, 48000, 0.5f));
    ASSERT_EQ (outputs[0].getNumChannels(), 2);

    // Both sides carry a tail, and they differ (different pre-delays and taps).
    const auto left = outputs[0].getRMSLevel (0, 24000, 24000);
    const auto right = outputs[0].getRMSLevel (1, 24000, 24000);
    EXPECT_GT (left, 1.0e-3f);
    EXPECT_GT (right, 1.0e-3f);
    double difference = 0.0;
    for (int n = 24000; n < 48000; ++n)
        difference += std::abs (outputs[0].getSample (0, n) - outputs[0].getSample (1, n));
    // Two sides with similar levels could still be copies of each other, so the mean sample
    // difference is checked too.
    EXPECT_GT (difference / 24000.0, 1.0e-4);
}

TEST (SmoothReverb, MixZeroGivesTheDryInputOnBothChannels)
{
    for (const int channels : { 1, 2 })
    {
        Reverb reverb ({ { "mix", 0.0f } });
        std::mt19937 rng { 5 };
        juce::AudioBuffer<float> block (channels, blockSize);
        for (int b = 0; b < 20; ++b)
        {
            fillNoise (block, rng, 0.8f);
            const auto& out = reverb.run (block);
            ASSERT_EQ (out.getNumChannels(), 2);
            // For a mono input ch % channels compares both outputs with channel 0; for stereo,
            // each with its own channel.
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < blockSize; ++n)
                    ASSERT_NEAR (out.getSample (ch, n), block.getSample (ch % channels, n), 1.0e-6f);
        }
    }
}

TEST (SmoothReverb, BypassClearsTheTailAndKeepsTheChannelCount)
{
    Reverb reverb ({ { "mix", 1.0f }, { "decay", 5000.0f } });
    std::mt19937 rng { 9 };
    juce::AudioBuffer<float> stereo (2, blockSize);
    // 40 blocks are about 427 ms, well past the longer pre-delay of 77 ms, so a tail is running
    // before the input stops.
    for (int b = 0; b < 40; ++b)
    {
        fillNoise (stereo, rng, 0.5f);
        reverb.run (stereo);
    }

    // A tail rings on after the input stops...
    stereo.clear();
    EXPECT_GT (reverb.run (stereo).getMagnitude (0, blockSize), 1.0e-3f);

    // ...until one bypassed block, which passes a mono input as mono.
    setParameter (*reverb.processor, "on_off", 0.0f);
    juce::AudioBuffer<float> mono (1, blockSize);
    fillNoise (mono, rng, 0.5f);
    const juce::AudioBuffer<float> monoCopy (mono);
    const auto& bypassed = reverb.run (mono);
    ASSERT_EQ (bypassed.getNumChannels(), 1);
    for (int n = 0; n < blockSize; ++n)
        ASSERT_EQ (bypassed.getSample (0, n), monoCopy.getSample (0, n));

    setParameter (*reverb.processor, "on_off", 1.0f);
    // Ten blocks are about 107 ms, longer than either pre-delay, so sound still waiting in those
    // lines would surface here. Exact zero also rules out a tail that is merely fading.
    for (int b = 0; b < 10; ++b)
    {
        stereo.clear();
        const auto& out = reverb.run (stereo);
        ASSERT_EQ (out.getMagnitude (0, blockSize), 0.0f) << "block " << b;
    }
}

TEST (SmoothReverb, PreDelaysAtTheirStatedTimes)
{
    // Relax at 0, or silence, leaves the pre-delays at exactly 43 and 77 ms.
    for (const auto [relax, peak] : { std::pair { 0.0f, 4.0f }, std::pair { 1.0f, 0.0f } })
    {
        // The pairs are Relax at 0 with loud noise and Relax at 1 with silence: either factor at
        // zero must leave the delays unstretched.
        for (const auto rate : { 44100.0, 96000.0 })
        {
            Reverb reverb ({ { "relax", relax }, { "decay", 5000.0f } }, rate);
            std::mt19937 rng { 1 };
            juce::AudioBuffer<float> block (2, blockSize);
            for (int b = 0; b < 10; ++b)
            {
                fillNoise (block, rng, peak);
                reverb.run (block);
            }
            // Fractions of a sample are kept: 43 ms is 1896.3 samples at 44100 Hz and 4128 at
            // 96000 Hz.
            EXPECT_FLOAT_EQ (reverb.processor->getPreDelaySamples (0), (float) (0.043f * (float) rate));
            EXPECT_FLOAT_EQ (reverb.processor->getPreDelaySamples (1), (float) (0.077f * (float) rate));
        }
    }

    // A loud input with Relax up stretches them (level 4, Relax 1, Decay 5 s: 11 times).
    EXPECT_FLOAT_EQ (SmoothReverb::preDelayStretch (5000.0f, 1.0f, 4.0f), 11.0f);
    // Both cases fit 1 + decay / 2000 * level * relax^1.25: the first is 1 + 2.5 * 4 = 11, the
    // second 1 + 1.25 * 0.42, about 1.53.
    EXPECT_FLOAT_EQ (SmoothReverb::preDelayStretch (2500.0f, 0.5f, 1.0f), 1.0f + 1.25f * std::pow (0.5f, 1.25f));
    Reverb loud ({ { "relax", 1.0f }, { "decay", 5000.0f } });
    juce::AudioBuffer<float> block (2, blockSize);
    // Over a second of constant input lets the level build up. By the same formula a level of 256
    // asks for a stretch of 641, which would turn 43 ms into more than 27 s.
    for (int b = 0; b < 100; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 8.0f, blockSize);
        loud.run (block);
    }
    // The level of (L + R)^2 = 256 stretches past the line's capacity: capped there.
    EXPECT_FLOAT_EQ (loud.processor->getPreDelaySamples (0), (float) SmoothReverb::maxPreDelaySamples);
    EXPECT_FLOAT_EQ (loud.processor->getPreDelaySamples (1), (float) SmoothReverb::maxPreDelaySamples);
}

TEST (SmoothReverb, SaturationIsThePadeApproximantOfTanh)
{
    EXPECT_EQ (SmoothReverb::saturate (0.0f), 0.0f);
    for (const auto x : { 0.1f, 0.5f, 1.0f, 2.0f })
    {
        EXPECT_NEAR (SmoothReverb::saturate (x), std::tanh (x), 2.0e-4f) << x;
        // Odd symmetry holds exactly, so both halves of a wave are shaped alike.
        EXPECT_EQ (SmoothReverb::saturate (-x), -SmoothReverb::saturate (x));
    }
}

struct TortureCase
{
    const char* name;
    double rate;
    float peak;
    bool constant;
};

class SmoothReverbTorture : public ::testing::TestWithParam<TortureCase>
{
};

// The cuts at 20 Hz and 20 kHz leave nearly the whole audible band in the loop, and the long decay
// keeps it there, so a loop that gains energy should show within three seconds.
TEST_P (SmoothReverbTorture, OutputStaysFiniteAtFullFeedback)
{
    const auto& c = GetParam();
    Reverb reverb ({ { "decay", 5000.0f }, { "relax", 1.0f }, { "mix", 1.0f }, { "low_cut", 20.0f }, { "high_cut", 20000.0f } }, c.rate);
    std::mt19937 rng { 17 };
    juce::AudioBuffer<float> block (2, blockSize);
    const auto numBlocks = (int) (3.0 * c.rate / blockSize);
    float peak = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The square wave flips its sign every 20 blocks, 10240 samples: about 213 ms at 48 kHz
        // and 53 ms at 192 kHz. Between flips the input is constant, so the loop meets very low
        // frequencies as well as large steps.
        if (c.constant)
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), (b / 20) % 2 == 0 ? c.peak : -c.peak, blockSize);
        else
            fillNoise (block, rng, c.peak);
        const auto& out = reverb.run (block);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
            {
                const auto y = out.getSample (ch, n);
                // Must come before the peak is updated: std::max (peak, NaN) returns peak, so the
                // final bound alone would miss a NaN.
                ASSERT_TRUE (std::isfinite (y)) << c.name << " block " << b;
                peak = std::max (peak, std::abs (y));
            }
    }
    EXPECT_LT (peak, 50.0f) << c.name;
}

// Test name suffixes cannot contain spaces, so "loud noise" becomes loudnoise. Names have to stay
// distinct once the spaces are gone.
INSTANTIATE_TEST_SUITE_P (Inputs,
                          SmoothReverbTorture,
                          ::testing::Values (TortureCase { "noise", 48000.0, 1.0f, false },
                                             TortureCase { "loud noise", 48000.0, 30.0f, false },
                                             TortureCase { "square", 48000.0, 1.0f, true },
                                             TortureCase { "loud square at 192 kHz", 192000.0, 10.0f, true }),
                          [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" ").toStdString(); });

TEST (SmoothReverb, ProcessAfterReleaseMemoryPassesTheInputThrough)
{
    Reverb reverb ({ { "mix", 1.0f } });
    reverb.processor->releaseMemory();
    EXPECT_FALSE (reverb.processor->isCoreAllocated());

    std::mt19937 rng { 3 };
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block, rng, 0.5f);
    const juce::AudioBuffer<float> copy (block);
    const auto& out = reverb.run (block);
    // The same address means output port 0 has no buffer after the release, so run fell back to
    // the caller's block.
    ASSERT_EQ (&out, &block);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (out.getSample (ch, n), copy.getSample (ch, n));

    // Releasing is not final: preparing again allocates the core.
    reverb.processor->prepareProcessing (sampleRate, blockSize);
    EXPECT_TRUE (reverb.processor->isCoreAllocated());
}
} // namespace
