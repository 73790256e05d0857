/*
 * Checks the delay lines with no, Lagrange and Thiran interpolation, on float samples and on
 * four-lane SIMD batches. The typed tests run the same push-then-pop sequence on all four line
 * types and cover what they share: whole delays, clamping, clearing and channel separation. The
 * tests after them compare the fractional reads with formulas computed in double, and block
 * processing with ramps whose values reveal their position. Throughout, a sample is pushed before
 * the matching pop, so a delay of 0 returns the sample just pushed, and each channel needs its own
 * push and pop per step.
 */
#include <gtest/gtest.h>
#include <thrum/dsp/DelayLine.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
namespace Types = ferrox::DelayLineInterpolationTypes;

using Batch = xsimd::batch<float, xsimd::sse2>;
using NoneLine = ferrox::DelayLine<float, Types::None>;
using Lagrange3Line = ferrox::DelayLine<float, Types::Lagrange3rd>;
using Lagrange5Line = ferrox::DelayLine<float, Types::Lagrange5th>;
using ThiranLine = ferrox::DelayLine<Batch, Types::Thiran>;

juce::dsp::ProcessSpec makeSpec (int numChannels)
{
    return { 48000.0, 512, (juce::uint32) numChannels };
}

// A float line carries one signal per channel; the SIMD line carries four,
// one per lane. Tests build each lane from a per-lane signal and check every lane.
template <typename SampleType>
constexpr int numLanes = 1;
// Loops bounded by this value skip the array slots that a float line leaves unused.
template <>
constexpr int numLanes<Batch> = 4;

// A float line takes lane 0 only; the other three values are dropped.
template <typename SampleType>
SampleType fromLanes (const std::array<float, 4>& lanes)
{
    // The choice must be made at compile time, because neither return statement would compile for
    // the other sample type. The unaligned load is needed because a std::array of floats is only
    // guaranteed the alignment of a float.
    if constexpr (std::is_same_v<SampleType, Batch>)
        return Batch::load_unaligned (lanes.data());
    else
        return lanes[0];
}

template <typename SampleType>
std::array<float, 4> toLanes (const SampleType& sample)
{
    // Zeroed first, so that lanes 1 to 3 hold a defined value when the sample is a plain float.
    std::array<float, 4> lanes {};
    if constexpr (std::is_same_v<SampleType, Batch>)
        sample.store_unaligned (lanes.data());
    else
        lanes[0] = sample;
    return lanes;
}

/** White noise in [-1, 1], a different but fixed sequence for every seed. */
std::vector<float> noise (int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) numSamples);
    for (auto& s : x)
        s = dist (rng);
    return x;
}

/** One independent noise signal per (channel, lane). */
struct TestSignals
{
    TestSignals (int numChannels, int numSamples)
    {
        // The order of the pushes fixes the index 4 x channel + lane that the accessor relies on.
        // Channel 1, lane 2 is entry 6 with seed 23, so no two signals share a seed and a mix-up
        // of channels or lanes shows.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int lane = 0; lane < 4; ++lane)
                signals.push_back (noise (numSamples, (unsigned) (17 + 4 * ch + lane)));
    }

    [[nodiscard]] float at (int ch, int lane, int n) const
    {
        // Time before the first push reads as silence, which is what a freshly prepared line must
        // return. This lets tests ask for n - delay without a special case for the start.
        return n < 0 ? 0.0f : signals[(size_t) (4 * ch + lane)][(size_t) n];
    }

    template <typename SampleType>
    [[nodiscard]] SampleType sample (int ch, int n) const
    {
        return fromLanes<SampleType> ({ at (ch, 0, n), at (ch, 1, n), at (ch, 2, n), at (ch, 3, n) });
    }

    std::vector<std::vector<float>> signals;
};

/** The Lagrange weight of tap k for a window of order + 1 points read at fraction f, in double. */
double lagrangeWeight (int order, int k, double f)
{
    double weight = 1.0;
    // Each factor is zero when f sits on another tap, so at a whole f = k the weight of tap k is 1
    // and the rest are 0. Between taps, order 3 with f = 1.25 and k = 1 gives 1.25 x (-0.75) x
    // (-1.75) / 2 = 0.82.
    for (int j = 0; j <= order; ++j)
        if (j != k)
            weight *= (f - j) / (k - j);
    return weight;
}

// An empty fixture that only carries the line type. The test bodies derive the sample type from
// what popSample returns, so a new line type needs just an entry in the list below, and lane
// helpers that know its sample type.
template <typename Line>
class DelayLineOfEveryType : public ::testing::Test
{
};

using AllLineTypes = ::testing::Types<NoneLine, Lagrange3Line, Lagrange5Line, ThiranLine>;
TYPED_TEST_SUITE (DelayLineOfEveryType, AllLineTypes);
} // namespace

TYPED_TEST (DelayLineOfEveryType, IntegerDelayReturnsTheSamplePushedThatManyCallsEarlier)
{
    using SampleType = decltype (std::declval<TypeParam>().popSample (0));
    constexpr int maxDelay = 11;
    constexpr int numSamples = 100; // several trips round the ring of 12
    const TestSignals signals (2, numSamples);

    // Both ends matter: 0 reads the slot just written, and 11 reads the oldest slot of the ring,
    // the one the next push overwrites.
    for (int delay = 0; delay <= maxDelay; ++delay)
    {
        for (const bool delayPerCall : { false, true })
        {
            TypeParam line (maxDelay);
            line.prepare (makeSpec (2));
            line.setDelay ((float) delay);

            for (int n = 0; n < numSamples; ++n)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    line.pushSample (ch, signals.template sample<SampleType> (ch, n));
                    // The delay can be given by setDelay beforehand or as an argument of the pop;
                    // both ways must read the same sample. The tolerance leaves room for
                    // interpolating types, whose arithmetic rounds even at whole delays.
                    const auto out = toLanes (delayPerCall ? line.popSample (ch, (float) delay, true)
                                                           : line.popSample (ch));

                    for (int lane = 0; lane < numLanes<SampleType>; ++lane)
                        ASSERT_NEAR (out[(size_t) lane], signals.at (ch, lane, n - delay), 1.0e-5f)
                            << "delay " << delay << " channel " << ch << " lane " << lane << " sample " << n;
                }
            }
        }
    }
}

TYPED_TEST (DelayLineOfEveryType, SetDelayClampsToTheRing)
{
    TypeParam line (15); // ring of 16 samples
    // The calls go through the base class, so this also covers the interface that callers use when
    // they don't know the interpolation type.
    ferrox::DelayLineBase<decltype (std::declval<TypeParam>().popSample (0))>& base = line;

    const std::pair<float, float> cases[] = {
        { -3.0f, 0.0f },
        { 1.0e9f, 15.0f },
        { 15.0f, 15.0f },
        { 2.5f, 2.5f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 15.0f },
    };
    // The exact comparison means a fractional request such as 2.5 must be stored as it is, by the
    // non-interpolating line too. NaN must end up as 0: it compares false with any limit, so an
    // ordinary range check could let it through.
    for (const auto& [requested, expected] : cases)
    {
        base.setDelay (requested);
        EXPECT_EQ (base.getDelay(), expected) << requested;
    }

    // A line that was never prepared or given a delay already reports 0.
    EXPECT_EQ (TypeParam (2).getDelay(), 0.0f);
}

TYPED_TEST (DelayLineOfEveryType, ResetSilencesTheLineEveryTimeAndKeepsTheDelay)
{
    using SampleType = decltype (std::declval<TypeParam>().popSample (0));
    const TestSignals signals (1, 64);
    const auto one = fromLanes<SampleType> ({ 1.0f, 1.0f, 1.0f, 1.0f });

    TypeParam line (20);
    line.prepare (makeSpec (1));
    line.setDelay (5.0f);

    // Twice: the second reset must clear what was written after the first.
    for (int round = 0; round < 2; ++round)
    {
        // 64 samples go round the ring of 21 three times, so all its slots hold noise before the
        // reset.
        for (int n = 0; n < 64; ++n)
        {
            line.pushSample (0, signals.template sample<SampleType> (0, n));
            line.popSample (0);
        }

        line.reset();
        EXPECT_EQ (line.getDelay(), 5.0f);

        // With a delay of 5, these five pops reach back to samples from before the reset, so
        // leftover ring content would be heard here. Exact zeros also require that an interpolator
        // with memory, such as the Thiran all-pass, has had its state cleared.
        for (int n = 0; n < 5; ++n)
        {
            line.pushSample (0, SampleType (0.0f));
            const auto out = toLanes (line.popSample (0));
            for (int lane = 0; lane < numLanes<SampleType>; ++lane)
                ASSERT_EQ (out[(size_t) lane], 0.0f) << "round " << round << " sample " << n;
        }

        // The delay still holds: a sample comes out 5 calls after it went in.
        line.pushSample (0, one);
        // Popping before pushing completes the step begun by the push of the one, so reads and
        // writes stay paired. After five rounds, five zeros lie on top of the one and the next pop
        // must find it.
        for (int n = 0; n < 5; ++n)
        {
            line.popSample (0);
            line.pushSample (0, SampleType (0.0f));
        }
        EXPECT_NEAR (toLanes (line.popSample (0))[0], 1.0f, 1.0e-6f) << "round " << round;
    }
}

TYPED_TEST (DelayLineOfEveryType, PrepareDiscardsTheContentAndReleaseMemoryAllowsPreparingAgain)
{
    using SampleType = decltype (std::declval<TypeParam>().popSample (0));
    const auto one = fromLanes<SampleType> ({ 1.0f, 1.0f, 1.0f, 1.0f });

    TypeParam line (8);
    line.prepare (makeSpec (1));
    line.setDelay (3.0f);
    // Three ones with a delay of 3: if they survived, the first pop after one more push would
    // return the oldest of them.
    for (int n = 0; n < 3; ++n)
    {
        line.pushSample (0, one);
        line.popSample (0);
    }

    // The line is prepared again with three channels instead of one, so the memory has to be set
    // up anew for the larger count. setDelay is not repeated before the pops.
    line.releaseMemory();
    line.prepare (makeSpec (3));
    for (int ch = 0; ch < 3; ++ch)
    {
        line.pushSample (ch, SampleType (0.0f));
        EXPECT_EQ (toLanes (line.popSample (ch))[0], 0.0f) << ch;
    }
}

TYPED_TEST (DelayLineOfEveryType, ReadsAtTheMaximumDelayStayInsideTheirChannel)
{
    using SampleType = decltype (std::declval<TypeParam>().popSample (0));

    // A ring of 16: without room after it, the mirrored copy of channel 0 ends
    // exactly where channel 1 begins, so a window reaching past it would pick
    // up channel 1. Channel 1 carries infinities: even a tap of zero weight
    // that reads one turns the output into NaN.
    constexpr int maxDelay = 15;
    constexpr int numSamples = 80;
    const TestSignals signals (1, numSamples);

    // 15 is the largest delay the ring allows; the fractional values just below it put the
    // interpolation window at its far end, where it is closest to leaving the channel.
    for (const float delay : { 15.0f, 14.75f, 14.5f, 13.5f, 13.25f })
    {
        std::vector<std::array<float, 4>> outputs[2];
        // The same signal is played on channel 0 twice, once beside silence and once beside
        // infinities, giving outputs[0] and outputs[1].
        for (const float neighbour : { 0.0f, std::numeric_limits<float>::infinity() })
        {
            TypeParam line (maxDelay);
            line.prepare (makeSpec (2));
            line.setDelay (delay);

            auto& out = outputs[neighbour == 0.0f ? 0 : 1];
            for (int n = 0; n < numSamples; ++n)
            {
                line.pushSample (0, signals.template sample<SampleType> (0, n));
                // Channel 1 is written before channel 0 is read, so its slots already hold the
                // infinities when the window could reach them. Its own output is of no interest;
                // the pop below only keeps its read position in step.
                line.pushSample (1, SampleType (neighbour));
                out.push_back (toLanes (line.popSample (0)));
                line.popSample (1);
            }
        }

        // Exact equality catches a NaN as well, since a NaN is not equal to anything.
        for (int n = 0; n < numSamples; ++n)
            for (int lane = 0; lane < numLanes<SampleType>; ++lane)
                ASSERT_EQ (outputs[0][(size_t) n][(size_t) lane], outputs[1][(size_t) n][(size_t) lane])
                    << "delay " << delay << " sample " << n << " lane " << lane;

        // At the maximum itself every type reads back the oldest sample the ring holds.
        if (delay == 15.0f)
        {
            for (int n = 0; n < numSamples; ++n)
                for (int lane = 0; lane < numLanes<SampleType>; ++lane)
                    ASSERT_NEAR (outputs[0][(size_t) n][(size_t) lane], signals.at (0, lane, n - maxDelay), 1.0e-5f)
                        << "sample " << n << " lane " << lane;
        }
    }
}

namespace
{
struct LagrangeCase
{
    float delay;
    int windowStart; // samples back of the first tap
    double fraction; // read position inside the window
};

/** Compares a Lagrange line on noise, across several wraps of its ring, with the interpolation computed in double. */
template <typename Line>
void expectLagrangeReads (int order, const LagrangeCase& c)
{
    // The ring holds 16 samples, so 200 pushes wrap it twelve times and windows that straddle the
    // seam are read repeatedly.
    constexpr int maxDelay = 15;
    constexpr int numSamples = 200;
    const TestSignals signals (1, numSamples);

    Line line (maxDelay);
    line.prepare (makeSpec (1));
    line.setDelay (c.delay);
    EXPECT_FLOAT_EQ (line.getDelay(), c.delay);

    for (int n = 0; n < numSamples; ++n)
    {
        line.pushSample (0, signals.at (0, 0, n));
        const auto out = line.popSample (0);

        // Tap k lies k samples further back than the window's start. For a delay of 2.25 the third
        // order mixes the samples 1, 2, 3 and 4 steps old.
        double expected = 0.0;
        for (int k = 0; k <= order; ++k)
            expected += lagrangeWeight (order, k, c.fraction) * signals.at (0, 0, n - c.windowStart - k);

        ASSERT_NEAR (out, expected, 2.0e-5) << "delay " << c.delay << " sample " << n;
    }
}
} // namespace

TEST (DelayLineLagrange, ThirdOrderReadsTheCentredFourPointWindow)
{
    // From a delay of 1 upwards the window starts one sample before the whole part, so the read
    // falls between the second and third tap with two points on either side: 5.7 starts at 4 and
    // reads at 1.7. Below 1 there is no newer sample to start from, so 0.25 keeps its start at 0
    // and reads at 0.25.
    const LagrangeCase cases[] = {
        { 2.25f, 1, 1.25 },
        { 0.25f, 0, 0.25 },
        { 0.0f, 0, 0.0 },
        { 1.0f, 0, 1.0 },
        { 5.7f, 4, 1.7 },
        { 12.5f, 11, 1.5 },
    };
    for (const auto& c : cases)
        expectLagrangeReads<Lagrange3Line> (3, c);
}

TEST (DelayLineLagrange, FifthOrderReadsTheCentredSixPointWindow)
{
    // Here the window moves two samples towards the newest, and only from a delay of 2: 3.5 starts
    // at 1 and reads at 2.5. Below 2 it is not moved at all, not even by one: 1.5 starts at 1 and
    // reads at 0.5. Changing that rule would alter the sound of short delays, because the taps and
    // weights would differ.
    const LagrangeCase cases[] = {
        { 1.5f, 1, 0.5 },
        { 3.5f, 1, 2.5 },
        { 0.75f, 0, 0.75 },
        { 2.0f, 0, 2.0 },
        { 10.3f, 8, 2.3 },
    };
    for (const auto& c : cases)
        expectLagrangeReads<Lagrange5Line> (5, c);
}

TEST (DelayLineThiran, ImpulseResponseIsTheFirstOrderAllPassInEveryLane)
{
    struct Case
    {
        float delay;
        int integerPart;
        // The part of the delay left to the all-pass; integerPart + fraction is the full delay.
        // Borrowing a whole sample turns a small fraction into one above 1, which keeps alpha
        // small: 2.3 gives -0.3 / 2.3 = -0.13 where a fraction of 0.3 would give 0.54. The cases
        // 3.6 and 4.65 put the switch between fractions of 0.6 and 0.65.
        double fraction;
    };
    // 2.3 borrows a sample (fraction 1.3), 2.7 does not, 0.3 cannot.
    const Case cases[] = { { 2.3f, 1, 1.3 }, { 2.7f, 2, 0.7 }, { 0.3f, 0, 0.3 }, { 3.6f, 2, 1.6 }, { 4.65f, 4, 0.65 } };

    for (const auto& c : cases)
    {
        ThiranLine line (16);
        line.prepare (makeSpec (1));
        line.setDelay (c.delay);

        // Lane j gets an impulse of height j + 1.
        const double alpha = (1.0 - c.fraction) / (1.0 + c.fraction);
        double sum = 0.0, moment = 0.0;
        for (int n = 0; n < 200; ++n)
        {
            line.pushSample (0, n == 0 ? fromLanes<Batch> ({ 1.0f, 2.0f, 3.0f, 4.0f }) : Batch (0.0f));
            const auto out = toLanes (line.popSample (0));

            // h = z^-N (alpha + z^-1) / (1 + alpha z^-1)
            const int k = n - c.integerPart;
            // For a delay of 2.3, N is 1 and alpha is -0.130: the output is 0 at n = 0, -0.130 at
            // n = 1, 0.983 at n = 2 and 0.128 at n = 3, then shrinks by the factor -alpha per
            // sample.
            const double expected = k < 0    ? 0.0
                                    : k == 0 ? alpha
                                             : (1.0 - alpha * alpha) * std::pow (-alpha, k - 1);

            // The impulse heights differ, so a lane that picked up another lane's sample or filter
            // state would be off by a visible factor.
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_NEAR (out[(size_t) lane], (lane + 1) * expected, 1.0e-5)
                    << "delay " << c.delay << " sample " << n << " lane " << lane;

            sum += out[0];
            moment += n * (double) out[0];
        }

        // The group delay at low frequencies is the requested delay.
        EXPECT_NEAR (moment / sum, c.delay, 1.0e-3) << c.delay;
    }
}

namespace
{
/** A signal that counts up from 1, so any shift or drop shows. */
juce::AudioBuffer<float> rampBuffer (int numChannels, int numSamples, float start)
{
    // Channels lie 1000 apart, more than the length of the ramps used here, so a value tells both
    // its channel and its position. Whole numbers of this size are exact in float, which allows
    // exact comparison.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, start + (float) n + 1000.0f * (float) ch);
    return buffer;
}
} // namespace

TEST (DelayLineProcess, DelaysBlocksByTheIntegerDelay)
{
    // 100 is the line's maximum and longer than a block, so its output comes from up to two blocks
    // earlier.
    for (const int delay : { 0, 1, 7, 100 })
    {
        NoneLine line (100);
        line.prepare (makeSpec (2));
        line.setDelay ((float) delay);

        // Blocks of 64 through a ring of 101: several blocks and wraps.
        for (int block = 0; block < 5; ++block)
        {
            auto buffer = rampBuffer (2, 64, 1.0f + 64.0f * (float) block);
            juce::dsp::AudioBlock<float> audioBlock (buffer);
            line.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));

            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 64; ++n)
                {
                    // Position in the whole input rather than in this block. With a delay of 100,
                    // block 1 and n = 40 give 64 + 40 - 100 = 4, so the fifth ramp value, 5, is
                    // due; at n = 35 the index is -1 and the output is still silent.
                    const int inputIndex = 64 * block + n - delay;
                    const float expected = inputIndex < 0 ? 0.0f : 1.0f + (float) inputIndex + 1000.0f * (float) ch;
                    ASSERT_EQ (buffer.getSample (ch, n), expected) << "delay " << delay << " block " << block;
                }
        }
    }
}

TEST (DelayLineProcess, BlocksMatchPushingAndPoppingEachSampleAsTheDelayChanges)
{
    // Blocks longer than the ring, delays moving to and from 0, in place and not.
    NoneLine blockLine (20), sampleLine (20);
    // Both lines live through all the steps, so an error in what one block leaves in the ring
    // shows in a later one.
    for (auto* line : { &blockLine, &sampleLine })
        line->prepare (makeSpec (2));

    int start = 1;
    // Pairs of delay and block length for a ring of 21 samples, with lengths below, at and above
    // the ring size. Blocks at delay 0 must still be written to the ring: the third step starts
    // its ramp at 70 and, with a delay of 5, has to begin with 65 to 69 from the block before it.
    const std::pair<int, int> steps[] = { { 0, 64 }, { 0, 5 }, { 5, 30 }, { 0, 17 }, { 20, 50 }, { 0, 21 }, { 0, 3 }, { 3, 9 } };
    for (const auto& [delay, length] : steps)
    {
        SCOPED_TRACE (delay);
        for (auto* line : { &blockLine, &sampleLine })
            line->setDelay ((float) delay);

        auto input = rampBuffer (2, length, (float) start);
        auto expected = input;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < length; ++n)
            {
                // The reference runs through a whole channel before the next one, so the read and
                // write positions must be kept per channel.
                sampleLine.pushSample (ch, expected.getSample (ch, n));
                expected.setSample (ch, n, sampleLine.popSample (ch));
            }

        juce::AudioBuffer<float> output (2, length);
        juce::dsp::AudioBlock<float> inBlock (input), outBlock (output);
        // The parity of the length picks the context: 64, 30 and 50 go to a separate output, the
        // odd lengths are processed in place. In place, the result lands in input and is copied so
        // that one comparison serves both.
        if (length % 2 == 0)
            blockLine.process (juce::dsp::ProcessContextNonReplacing<float> (inBlock, outBlock));
        else
        {
            blockLine.process (juce::dsp::ProcessContextReplacing<float> (inBlock));
            output = input;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < length; ++n)
                ASSERT_EQ (output.getSample (ch, n), expected.getSample (ch, n)) << "channel " << ch << ", sample " << n;
        // The ramp carries on from block to block, so no input value repeats within a channel and
        // a stale sample can't pass for the right one.
        start += length;
    }
}

TEST (DelayLineProcess, BypassCopiesTheInputAndLeavesTheRingUntouched)
{
    NoneLine line (50);
    line.prepare (makeSpec (1));
    line.setDelay (10.0f);

    auto first = rampBuffer (1, 32, 1.0f);
    juce::dsp::AudioBlock<float> firstBlock (first);
    line.process (juce::dsp::ProcessContextReplacing<float> (firstBlock));

    // Bypassed, non-replacing: the output is the input, nothing is pushed.
    auto bypassIn = rampBuffer (1, 32, 500.0f);
    juce::AudioBuffer<float> bypassOut (1, 32);
    // Cleared so that a match below can only come from the bypass copying the input.
    bypassOut.clear();
    juce::dsp::AudioBlock<float> inBlock (bypassIn), outBlock (bypassOut);
    juce::dsp::ProcessContextNonReplacing<float> bypassed (inBlock, outBlock);
    bypassed.isBypassed = true;
    line.process (bypassed);
    for (int n = 0; n < 32; ++n)
        ASSERT_EQ (bypassOut.getSample (0, n), bypassIn.getSample (0, n));

    // Bypassed in place: the block stays as it is.
    auto inPlace = rampBuffer (1, 32, 700.0f);
    juce::dsp::AudioBlock<float> inPlaceBlock (inPlace);
    juce::dsp::ProcessContextReplacing<float> bypassedInPlace (inPlaceBlock);
    bypassedInPlace.isBypassed = true;
    line.process (bypassedInPlace);
    EXPECT_EQ (inPlace.getSample (0, 0), 700.0f);

    // Resuming: the delayed signal continues from the first block.
    auto next = rampBuffer (1, 32, 33.0f);
    juce::dsp::AudioBlock<float> nextBlock (next);
    line.process (juce::dsp::ProcessContextReplacing<float> (nextBlock));
    // Had the bypassed blocks been pushed, the first output would be 722, from the ramp that
    // starts at 700. With the ring untouched it is 32 + 0 - 10 + 1 = 23, and from n = 10 on the
    // new block follows with 33.
    for (int n = 0; n < 32; ++n)
        ASSERT_EQ (next.getSample (0, n), (float) (32 + n - 10 + 1)) << n;
}
