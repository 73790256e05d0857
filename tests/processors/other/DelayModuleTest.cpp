/*
 * Drives a delay processor with impulses, silence and noise and checks where its echoes land, how
 * loud they are and what clears them. The Delay fixture sets the parameters, prepares the
 * processor and settles it on silence; its run method then slices a signal into blocks and gathers
 * what the processor publishes. The processor keeps its state from one run to the next, so a test
 * can fill the line, change a parameter and watch the effect in the following run. Small helpers
 * reduce the output to a peak position, a sum or a magnitude.
 */
#include <thrum/processors/other/DelayModule.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ferrox::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A prepared delay driven block by block, as the graph drives it. */
struct Delay
{
    // Parameters go in before prepareProcessing, so the processor is prepared with them already
    // set. The 16 blocks of silence are 8192 samples, about 0.17 s, which outlasts the ramp;
    // without them the first echoes would be read at a moving delay time.
    explicit Delay (std::initializer_list<std::pair<const char*, float>> parameters = {})
    {
        for (const auto& [id, value] : parameters)
            setParameter (*processor, id, value);
        processor->prepareProcessing (sampleRate, blockSize);
        // The time starts from zero after the first prepare and ramps over 0.1 s: let it settle.
        juce::AudioBuffer<float> silence (2, 16 * blockSize);
        silence.clear();
        run (silence);
    }

    /** Runs the signal through in blocks; returns what output port 0 published, block after block. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int outChannels = -1)
    {
        const auto total = input.getNumSamples();
        juce::AudioBuffer<float> output (outChannels < 0 ? input.getNumChannels() : outChannels, total);
        juce::AudioBuffer<float> block (input.getNumChannels(), blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, total - start);
            // The last block may be short: 60000 samples end in a block of 96. Shrinking the
            // buffer makes the processor see exactly n samples, and the final true keeps the
            // allocation for it.
            block.setSize (input.getNumChannels(), n, false, false, true);
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            processor->processAudioBlock (block);
            const auto* out = processor->getOutputBuffer (0);
            // Without a published buffer the result is taken from the block itself, processed in
            // place.
            const auto& published = out != nullptr ? *out : block;
            // A channel beyond the published ones repeats the last of them, so asking for two
            // channels of a mono result gives the same signal twice.
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                output.copyFrom (ch, start, published, juce::jmin (ch, published.getNumChannels() - 1), 0, n);
        }
        return output;
    }

    std::unique_ptr<DelayModule> processor = std::make_unique<DelayModule>();
};

juce::AudioBuffer<float> impulse (int channels, int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, 0, 1.0f);
    return buffer;
}

/** The index of the largest magnitude in [from, to) of a channel. */
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    // The comparison is strict, so the first of several equal peaks wins and an all-zero range
    // returns its start.
    int best = from;
    for (int n = from; n < to; ++n)
        if (std::abs (buffer.getSample (channel, n)) > std::abs (buffer.getSample (channel, best)))
            best = n;
    return best;
}

// The sum of an impulse response is its gain at DC, so summing a window around one echo gives that
// echo's DC gain however far the filter has smeared it.
double sum (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double s = 0.0;
    for (int n = from; n < to; ++n)
        s += buffer.getSample (channel, n);
    return s;
}

float peak (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    float p = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        p = juce::jmax (p, buffer.getMagnitude (ch, from, to - from));
    return p;
}

TEST (DelayModule, SyncedTimeIsTheNoteValueAtTheTempo)
{
    // The processor alone has no host tempo: 120 bpm, half a second per beat.
    struct Case
    {
        int rhythm;
        double seconds;
    };
    // At 48 kHz the expected peaks are at samples 48000, 24000, 12000 and 18000, so 60000 samples
    // hold even the longest. The search starts at 100 to step over anything at the impulse itself.
    for (const auto& c : { Case { 0, 1.0 }, Case { 1, 0.5 }, Case { 2, 0.25 }, Case { 3, 0.375 } })
    {
        SCOPED_TRACE (c.rhythm);
        Delay delay { { "tempo_sync", 1.0f }, { "time_tempo_sync", (float) c.rhythm }, { "mix", 1.0f } };
        const auto output = delay.run (impulse (1, 60000));
        const auto expected = (int) std::lround (c.seconds * sampleRate);
        EXPECT_NEAR (peakIndex (output, 0, 100, 60000), expected, 3);
    }
}

TEST (DelayModule, UnusableTempoCountsAsNoTempo)
{
    // The comparison is exact: zero, negative, infinite and NaN tempos must all give the 120 bpm
    // default, while a usable 90 comes back unchanged.
    for (const auto bpm : { 0.0, -90.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (DelayModule::usableTempo (bpm), 120.0) << bpm;
    EXPECT_EQ (DelayModule::usableTempo (90.0), 90.0);
}

TEST (DelayModule, ImpulseEchoesAtTheSetTimeOnBothLines)
{
    // 100 ms at 48 kHz.
    for (const auto type : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (type);
        Delay delay { { "time_ms", 100.0f }, { "delay_type", type }, { "mix", 1.0f } };
        const auto output = delay.run (impulse (1, 12000));
        EXPECT_NEAR (peakIndex (output, 0, 100, 12000), 4800, type == 0.0f ? 3 : 20);
        // A peak index alone proves little, since there is one in silence too; this makes sure
        // that a real echo was found.
        EXPECT_GT (std::abs (output.getSample (0, peakIndex (output, 0, 100, 12000))), 0.05f);
        // Nothing before the echo but the dry impulse.
        EXPECT_LT (peak (output, 100, 4700), 1.0e-3f);
    }
}

TEST (DelayModule, PingPongAlternatesChannels)
{
    Delay delay { { "time_ms", 100.0f }, { "feedback", 1.0f }, { "ping_pong", 1.0f }, { "mix", 1.0f } };
    // The input is mono but two output channels are collected. As run would repeat a mono result
    // on both, the channel count is asserted before the sides are compared.
    const auto output = delay.run (impulse (1, 4 * 4800 + 1000), 2);
    ASSERT_EQ (delay.processor->getOutputBuffer (0)->getNumChannels(), 2);

    // Echo k sounds on channel (k - 1) % 2, around k delays.
    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        const auto from = k * 4800 - 200;
        const auto to = k * 4800 + 200;
        const auto on = output.getMagnitude ((k - 1) % 2, from, to - from);
        const auto off = output.getMagnitude (k % 2, from, to - from);
        EXPECT_GT (on, 0.05f);
        EXPECT_LT (off, 1.0e-3f * on);
    }
}

TEST (DelayModule, FullFeedbackLoopGainFollowsItsLaw)
{
    // The loop filter passes DC at unity, so each echo's sum is the previous one's times the loop gain.
    Delay delay { { "time_ms", 100.0f }, { "feedback", 1.0f }, { "mix", 1.0f } };
    const auto output = delay.run (impulse (1, 4 * 4800));
    // Each window opens 200 samples before the echo and closes 400 after it, leaving room for the
    // loop filter's tail while staying well clear of the next echo 4800 samples on.
    const auto first = sum (output, 0, 4800 - 200, 4800 + 400);
    const auto second = sum (output, 0, 2 * 4800 - 200, 2 * 4800 + 400);
    const auto third = sum (output, 0, 3 * 4800 - 200, 3 * 4800 + 400);
    // 0.67 to the power 0.9 is about 0.6974, so even feedback at 1 decays: the three sums come to
    // about 1, 0.697 and 0.486.
    const auto law = std::pow (0.67, 0.9);
    EXPECT_NEAR (first, 1.0, 1.0e-3);
    EXPECT_NEAR (second / first, law, 2.0e-3);
    EXPECT_NEAR (third / second, law, 2.0e-3);
    EXPECT_NEAR (DelayModule::feedbackGain (1.0f), 0.6974, 1.0e-4);
}

TEST (DelayModule, BypassAndTypeSwitchSilenceTheEchoes)
{
    enum class Interruption { bypass, typeSwitch, typeSwitchAndBack };
    for (const auto interruption : { Interruption::bypass, Interruption::typeSwitch, Interruption::typeSwitchAndBack })
    {
        SCOPED_TRACE ((int) interruption);
        Delay delay { { "time_ms", 100.0f }, { "feedback", 0.8f }, { "mix", 1.0f } };
        // Fill the line with echoes that would ring for seconds.
        const auto filled = delay.run (impulse (2, 6000));
        // The first echo falls at sample 4800. If the line held nothing, the silence checked below
        // would prove nothing.
        ASSERT_GT (peak (filled, 4000, 6000), 0.05f);

        // Three delay times of silence, so an echo left anywhere in the line would come round and
        // be heard.
        juce::AudioBuffer<float> silence (2, 3 * 4800);
        silence.clear();
        if (interruption == Interruption::bypass)
        {
            setParameter (*delay.processor, "on_off", 0.0f);
            delay.run (silence);
            setParameter (*delay.processor, "on_off", 1.0f);
        }
        else
        {
            setParameter (*delay.processor, "delay_type", 1.0f);
            // Coming back to the first type shows that its own line was cleared too, and does not
            // resume with the echoes it held before the switch.
            if (interruption == Interruption::typeSwitchAndBack)
            {
                delay.run (silence);
                setParameter (*delay.processor, "delay_type", 0.0f);
            }
        }
        const auto after = delay.run (silence);
        EXPECT_LT (peak (after, 0, after.getNumSamples()), 1.0e-6f);
    }
}

TEST (DelayModule, StereoChannelsShareOneTimeRamp)
{
    // A time change ramps over 0.1 s; both channels must follow the same ramp.
    Delay delay { { "time_ms", 50.0f }, { "mix", 1.0f }, { "feedback", 0.5f } };
    juce::AudioBuffer<float> noise (2, 24000);
    // The fixed seed makes each run repeat the same noise.
    juce::Random random (7);
    for (int n = 0; n < noise.getNumSamples(); ++n)
    {
        const auto x = random.nextFloat() - 0.5f;
        noise.setSample (0, n, x);
        noise.setSample (1, n, x);
    }
    delay.run (noise);
    // The line is already full of noise here, so the ramp from 50 to 150 ms is audible from its
    // start. If each channel advanced the ramp by itself, the two would read different positions
    // and the exact comparison below would fail.
    setParameter (*delay.processor, "time_ms", 150.0f);
    const auto output = delay.run (noise);
    for (int n = 0; n < output.getNumSamples(); ++n)
        ASSERT_EQ (output.getSample (0, n), output.getSample (1, n)) << n;
}

TEST (DelayModule, PassesTheInputThroughAfterReleasingMemory)
{
    Delay delay { { "mix", 1.0f }, { "feedback", 0.5f } };
    // Processing without its memory must leave every sample bit for bit as it was, hence the copy
    // taken before the call and the exact comparison.
    delay.processor->releaseMemory();
    auto block = sineBlock (2, blockSize, 0.5f);
    const auto original = block;
    delay.processor->processAudioBlock (block);
    const auto* out = delay.processor->getOutputBuffer (0);
    const auto& published = out != nullptr ? *out : block;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (published.getSample (ch, n), original.getSample (ch, n));
}
} // namespace
