/*
 * Checks the Krusher against a model written here, then on points the model leaves out. Seeded
 * noise goes through a processor, and the same noise through reference(), which repeats the
 * truncation, the held samples, the high-pass and the mix in double precision; expectClose then
 * compares the two sample by sample. The model has no anti-alias filter, so that option is judged
 * by its spectrum. The last tests look at the context that instances share: its lifetime through
 * two counters, and its use from two threads, where the output must equal a single-threaded run
 * exactly.
 */
#include <thrum/processors/other/Krusher.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace ferrox::test;

namespace
{
// The fixed seed makes the noise the same on each run. 2u - 1 maps nextFloat's 0 to 1 onto -1 to
// 1, so samples stay within -0.8 to 0.8.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, 0.8f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/**
    What the Krusher gives at 12 bits with the filters off: the input truncated
    to steps of 1/256, held at the reduced rate (a zero-order hold down and
    back up, its read offsets carried from block to block), a 20 Hz
    high-pass, and the equal-power mix with the dry input. ratio 1 holds
    nothing.
*/
juce::AudioBuffer<float> reference (const juce::AudioBuffer<float>& input, double rate, double ratio, int blockSize, double mix)
{
    const auto wc = juce::MathConstants<double>::twoPi * 20.0;
    // Coefficients of a first-order high-pass by the bilinear transform. q reduces to 1 / tan (wc
    // / (2 rate)), about 764 at 48 kHz, so b0 is about 0.9987 and a1 about -0.9974. Because b1 =
    // -b0, a constant input decays to zero.
    const auto q = (wc / std::tan (wc / (2.0 * rate))) / wc;
    const auto b0 = q / (1.0 + q), b1 = -q / (1.0 + q), a1 = (1.0 - q) / (1.0 + q);

    // Which input sample each output sample holds.
    std::vector<int> held ((size_t) input.getNumSamples());
    double downOffset = 0.0, upOffset = 0.0;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, input.getNumSamples() - start);
        const auto reduced = (int) std::ceil (n / ratio);
        for (int j = 0; j < n; ++j)
        {
            // k is the reduced-rate sample that output j reads. At ratio 6 with 480-sample blocks
            // there are 80 of them: j = 0 to 5 give k = 0, which holds input 0, and j = 6 gives k
            // = 1, which holds input 6. Both clamps are needed because a carried offset can push
            // an index past the end of the block.
            const auto k = ratio > 1.0 ? std::min ((int) (j / ratio + upOffset), reduced - 1) : j;
            held[(size_t) (start + j)] = start + (ratio > 1.0 ? std::min ((int) (k * ratio + downOffset), n - 1) : k);
        }
        // The fractions left over at the block's end start the next one. A block of 500 at ratio
        // 48/7 has 73 reduced samples, so downOffset becomes 0.571 (500.571) and upOffset 0.917
        // (72.917). Whole ratios that divide the block leave both at 0.
        downOffset = reduced * ratio - std::floor (reduced * ratio);
        upOffset = n / ratio - std::floor (n / ratio);
    }

    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        // The filter state starts at zero for each channel and then runs on across block edges,
        // unlike the hold, which works block by block.
        double z = 0.0;
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            // trunc rounds towards zero, so anything smaller than 1/256 in size becomes 0 on both
            // sides of zero.
            const auto x = std::trunc (input.getSample (ch, held[(size_t) n]) * 256.0) / 256.0;
            const auto y = b0 * x + z;
            z = b1 * x - a1 * y;
            output.setSample (ch, n, (float) (std::sqrt (mix) * y + std::sqrt (1.0 - mix) * input.getSample (ch, n)));
        }
    }
    return output;
}

/** The rate-reduction ratio as the processor forms it, from the parameter's value in single precision. */
double ratioOf (ProcessorBench& bench, double rate)
{
    const auto targetRate = dynamic_cast<ferrox::FloatParameter&> (*bench.processor().getVTS().getParameter ("sample_rate")).getCurrentValue();
    return targetRate < (float) rate ? (double) ((float) rate / targetRate) : 1.0;
}

// ASSERT_* leaves just this helper, not the test that called it, so the caller carries on after a
// mismatch. A tolerance of 0 demands equal values.
void expectClose (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, float tolerance, const std::string& what)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << what;
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        for (int n = 0; n < actual.getNumSamples(); ++n)
            ASSERT_NEAR (actual.getSample (ch, n), expected.getSample (ch, n), tolerance) << what << ", channel " << ch << ", sample " << n;
}
} // namespace

TEST (Krusher, DescribesItself)
{
    Krusher krusher;
    EXPECT_EQ (krusher.getName(), "Krusher");
    EXPECT_EQ (krusher.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (krusher.getUIOptions().backgroundColour.getARGB(), 0xFFFFB6C1u);
    EXPECT_EQ (krusher.getUIOptions().powerColour.getARGB(), 0xFFD40000u);
    EXPECT_EQ (krusher.getUIOptions().paramIDsToSkip, juce::StringArray { "antialias" });
}

TEST (Krusher, TruncatesHoldsDcBlocksAndMixes)
{
    struct Case
    {
        double rate;
        float targetRate;
        int holdLength;
        int blockSize;
        float mix;
    };
    for (const auto& c : { Case { 48000.0, 48000.0f, 1, 512, 1.0f }, // the defaults: no rate reduction
                           Case { 48000.0, 8000.0f, 6, 480, 1.0f },
                           Case { 96000.0, 48000.0f, 2, 512, 1.0f }, // the highest target still halves an oversampled rate
                           Case { 48000.0, 48000.0f, 1, 512, 0.5f },
                           Case { 48000.0, 48000.0f, 1, 512, 0.0f } })
    {
        const auto what = std::to_string ((int) c.targetRate) + " Hz of " + std::to_string ((int) c.rate) + ", mix " + std::to_string (c.mix);
        ProcessorBench bench ("Krusher", c.rate, c.blockSize);
        bench.setParameter ("sample_rate", c.targetRate);
        bench.setParameter ("mix", c.mix);
        bench.prepare (c.rate, c.blockSize); // the gains start at their targets
        // Eight blocks, so that state carried over a block edge is compared too.
        const auto input = noise (2, 8 * c.blockSize, 3);
        const auto output = bench.run ({ input })[0];
        const auto ratio = ratioOf (bench, c.rate);
        // The model takes its ratio from the parameter's own value; this confirms that it is the
        // hold meant by the row, such as 48000 / 8000 = 6.
        EXPECT_NEAR (ratio, c.holdLength, 1.0e-3) << what;
        expectClose (output, reference (input, c.rate, ratio, c.blockSize, c.mix), 1.0e-4f, what);
    }
}

TEST (Krusher, AntiAliasFiltersTheHeldSignalOnlyWhenOn)
{
    const auto input = noise (1, 4800, 5);
    double ratio = 0.0;
    // Also writes the captured ratio, so it has to run before reference() reads that below. The
    // mix is left unset, and the reference's mix of 1 relies on that being the default.
    const auto runWith = [&] (bool antialias)
    {
        ProcessorBench bench ("Krusher", 48000.0, 480);
        bench.setParameter ("sample_rate", 8000.0f);
        bench.setParameter ("antialias", antialias ? 1.0f : 0.0f);
        ratio = ratioOf (bench, 48000.0);
        return bench.run ({ input })[0];
    };
    const auto off = runWith (false);
    expectClose (off, reference (input, 48000.0, ratio, 480, 1.0), 1.0e-4f, "anti-alias off");

    // On, the held steps are smoothed away: far less energy above the new Nyquist.
    const auto on = runWith (true);
    const auto highBand = [] (const juce::AudioBuffer<float>& x)
    {
        double energy = 0.0;
        // All four lie above 4 kHz, half the reduced rate, and away from 8 and 16 kHz, where a
        // six-sample hold has nulls and would show little energy even unfiltered. Each fits a
        // whole number of periods into 4800 samples, for example 600 at 6 kHz.
        for (const auto f : { 6000.0, 9000.0, 12000.0, 15000.0 })
            energy += magnitudeAt (std::vector<float> (x.getReadPointer (0), x.getReadPointer (0) + x.getNumSamples()), f, 48000.0);
        return energy;
    };
    EXPECT_LT (highBand (on), 0.1 * highBand (off));
}

TEST (Krusher, SharesOneModuleContextMadeAndReleasedOnce)
{
    // The counters are compared with their starting values because earlier tests may have moved
    // them. The sums below also need no other Krusher to be alive here.
    const auto made = KrusherContextWrapper::numMade.load();
    const auto released = KrusherContextWrapper::numReleased.load();
    {
        auto first = std::make_unique<Krusher>();
        Krusher second;
        EXPECT_EQ (first->getContextWrapper(), second.getContextWrapper());
        EXPECT_NE (first->getContextWrapper()->context, nullptr);
        // Destroying the first instance while the second lives must not release the context; that
        // happens when the second goes out of scope.
        first.reset();
        EXPECT_EQ (KrusherContextWrapper::numReleased.load(), released);
    }
    EXPECT_EQ (KrusherContextWrapper::numMade.load(), made + 1);
    EXPECT_EQ (KrusherContextWrapper::numReleased.load(), released + 1);
}

TEST (Krusher, TwoOnParallelThreadsGiveWhatEachGivesAlone)
{
    constexpr int blockSize = 500, numSamples = 48000;
    const auto setUp = [] (Krusher& krusher, float targetRate)
    {
        // 7000 and 3100 Hz give the ratios 6.86 and 15.48, so with blocks of 500 the read offsets
        // differ from block to block. State mixed up between the instances would therefore change
        // the output.
        setParameter (krusher, "sample_rate", targetRate);
        setParameter (krusher, "bit_depth", 6.0f);
        setParameter (krusher, "antialias", 1.0f);
        krusher.prepare (48000.0, blockSize);
    };
    const auto inputA = noise (2, numSamples, 11), inputB = noise (2, numSamples, 12);

    juce::AudioBuffer<float> aloneA (inputA), aloneB (inputB);
    {
        Krusher a, b;
        setUp (a, 7000.0f);
        setUp (b, 3100.0f);
        processInBlocks (a, aloneA, blockSize);
        processInBlocks (b, aloneB, blockSize);
    }

    juce::AudioBuffer<float> togetherA (inputA), togetherB (inputB);
    Krusher a, b;
    setUp (a, 7000.0f);
    setUp (b, 3100.0f);
    // Both processors are fully prepared before either thread starts, and each thread touches its
    // own processor and buffer. Any interference has to come through what the instances share.
    std::thread threadA ([&] { processInBlocks (a, togetherA, blockSize); });
    std::thread threadB ([&] { processInBlocks (b, togetherB, blockSize); });
    threadA.join();
    threadB.join();

    expectClose (togetherA, aloneA, 0.0f, "first");
    expectClose (togetherB, aloneB, 0.0f, "second");
}
