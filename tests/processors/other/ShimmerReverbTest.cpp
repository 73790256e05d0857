/*
 * Tests a reverb that runs one feedback network per channel and shifts the pitch of its tail as it
 * recirculates. Helpers build a prepared processor, optionally redraw its line lengths from a
 * fixed seed, feed it a short 1 kHz burst and reduce windows of the tail to a mean frequency.
 * Parameters are set first, then the processor is prepared, then it runs; once its memory is
 * released the networks are gone and audio passes through unchanged.
 */
#include <thrum/processors/other/ShimmerReverb.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

using namespace ferrox::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<ShimmerReverb> makePrepared (std::initializer_list<std::pair<const char*, float>> parameters, double rate = sampleRate)
{
    auto processor = std::make_unique<ShimmerReverb>();
    for (const auto& [id, value] : parameters)
        setParameter (*processor, id, value);
    processor->prepareProcessing (rate, blockSize);
    return processor;
}

/** As makePrepared, with the networks' line lengths drawn from a fixed seed, so a spectral measure is repeatable. */
std::unique_ptr<ShimmerReverb> makeSeeded (std::initializer_list<std::pair<const char*, float>> parameters, std::uint32_t seed)
{
    auto processor = makePrepared (parameters);
    // One generator serves both channels in turn, so channel 1's layout depends on channel 0 being
    // drawn first. The redraw uses the fixed 48 kHz, the same rate makePrepared defaults to.
    std::mt19937 seeds { seed };
    for (int ch = 0; ch < 2; ++ch)
        processor->getNetwork (ch)->prepare (sampleRate, seeds);
    return processor;
}

/** Runs a 1 kHz sine burst of 100 ms, then silence, and returns channel 0 of the output. */
std::vector<float> burstResponse (ShimmerReverb& processor, double seconds, double rate = sampleRate)
{
    const auto numBlocks = (int) (seconds * rate / blockSize);
    // At 48 kHz this is 4800 samples, 100 whole cycles, so the burst ends at a zero crossing and
    // not with a step.
    const auto burstLength = (int) std::lround (0.1 * rate);
    std::vector<float> out;
    juce::AudioBuffer<float> block (1, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            // Counted from the start of the run, so the sine's phase carries on across blocks.
            const auto i = b * blockSize + n;
            block.setSample (0, n, i < burstLength ? (float) std::sin (2.0 * M_PI * 1000.0 * i / rate) : 0.0f);
        }
        processor.processAudioBlock (block);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return out;
}

/** The power-weighted mean frequency of a window of the signal (Hann window, 10 Hz bins up to 4 kHz). */
double spectralCentroid (const std::vector<float>& x, double startSeconds, double lengthSeconds, double rate = sampleRate)
{
    const auto start = (size_t) (startSeconds * rate);
    const auto length = (size_t) (lengthSeconds * rate);
    double weighted = 0.0, total = 0.0;
    for (double f = 50.0; f <= 4000.0; f += 10.0)
    {
        std::complex<double> sum;
        // Multiplying a phasor by a fixed step saves a sine and cosine per sample; the sum is one
        // Fourier component at f.
        const auto step = std::polar (1.0, -2.0 * M_PI * f / rate);
        std::complex<double> phasor { 1.0, 0.0 };
        for (size_t n = 0; n < length; ++n)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) n / (double) length);
            sum += w * (double) x[start + n] * phasor;
            phasor *= step;
        }
        const auto power = std::norm (sum);
        weighted += f * power;
        total += power;
    }
    // A silent window gives 0 / 0, and the NaN fails the callers' comparisons. Energy above 4 kHz
    // is not counted.
    return weighted / total;
}

TEST (ShimmerReverb, SizeAndDecayMapsFollowTheirFormulas)
{
    // Both maps are exponential, so equal steps of x multiply the time by equal factors: 0.5 gives
    // 50 * sqrt (5), about 111.8 ms, and about 3162 ms of decay.
    for (const auto x : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        EXPECT_FLOAT_EQ (ShimmerReverb::sizeToDelayMs (x), 50.0f * std::pow (5.0f, x));
        EXPECT_FLOAT_EQ (ShimmerReverb::decayToT60Ms (x), 1000.0f * std::pow (10.0f, x));
    }
    EXPECT_FLOAT_EQ (ShimmerReverb::sizeToDelayMs (0.0f), 50.0f);
    EXPECT_FLOAT_EQ (ShimmerReverb::sizeToDelayMs (1.0f), 250.0f);
    EXPECT_FLOAT_EQ (ShimmerReverb::decayToT60Ms (0.0f), 1000.0f);
    EXPECT_FLOAT_EQ (ShimmerReverb::decayToT60Ms (1.0f), 10000.0f);

    // The networks take the mapped values: line lengths from the size, shelf gains from the decay.
    for (const auto [size, decay] : { std::pair { 0.0f, 0.0f }, std::pair { 0.5f, 0.3f }, std::pair { 1.0f, 1.0f } })
    {
        auto processor = makePrepared ({ { "size", size }, { "feedback", decay } });
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        // The values checked below depend on the parameters and not on the audio, so one silent
        // block is enough to have them applied.
        processor->processAudioBlock (block);

        const auto delayMs = ShimmerReverb::sizeToDelayMs (size);
        const auto t60Ms = ShimmerReverb::decayToT60Ms (decay);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& network = *processor->getNetwork (ch);
            for (size_t k = 0; k < 12; ++k)
            {
                // 48 is samples per millisecond at 48 kHz. At size 0, a relative delay of 0.5
                // would give 0.5 * 50 * 48 = 1200 samples.
                const auto lengthSamples = network.relativeDelay[k] * delayMs * 48.0f;
                EXPECT_NEAR (network.delaySamples[k], lengthSamples, 1.0e-3f * lengthSamples);

                const auto& shelf = network.config.delayLineFilters[k];
                // The gain of a first-order filter at 0 Hz is its transfer function at z = 1.
                const auto dcGain = (shelf.b0 + shelf.b1) / (1.0f + shelf.a1);
                // Losses have to add up to 60 dB over the decay time, so a longer line loses more
                // per trip. A 50 ms line with a decay of 1000 ms needs 0.001^0.05, about 0.708,
                // each time round.
                EXPECT_NEAR (dcGain, std::pow (0.001f, lengthSamples / 48.0f / t60Ms), 1.0e-4f);
            }
        }
    }
}

TEST (ShimmerReverb, ShiftSetsThePitchRatio)
{
    // The ratio is 2^(shift / 12), so 7 semitones give 1.4983.
    for (const auto [shift, ratio] : { std::pair { -12.0f, 0.5f }, std::pair { 0.0f, 1.0f }, std::pair { 12.0f, 2.0f }, std::pair { 7.0f, 1.4983071f } })
    {
        auto processor = makePrepared ({ { "shift", shift } });
        juce::AudioBuffer<float> block (1, blockSize);
        block.clear();
        processor->processAudioBlock (block);
        EXPECT_NEAR (processor->getNetwork (0)->config.pitchShifter.getRatio(), ratio, 1.0e-5f) << shift;
    }
}

TEST (ShimmerReverb, ShiftZeroBehavesAsTheUnshiftedNetwork)
{
    // A mix of 1 keeps the dry burst out, and the windows below start at 0.5 s, well after the
    // burst ends at 0.1 s, so they measure the tail.
    auto processor = makeSeeded ({ { "shift", 0.0f }, { "mix", 1.0f } }, 1);
    const auto out = burstResponse (*processor, 3.0);

    // Line 11 is a plain delay: the tail stays at the input's 1 kHz, pass after pass.
    for (const auto start : { 0.5, 1.0, 1.5, 2.0 })
        EXPECT_NEAR (spectralCentroid (out, start, 0.5), 1000.0, 100.0) << start << " s";
}

TEST (ShimmerReverb, NegativeShiftMovesTheTailDownPassByPass)
{
    // Windows over the first passes (one pass is at most 250 ms here). The
    // tail of one layout of line lengths beats and wanders, so the centroid
    // is averaged over several fixed layouts.
    constexpr std::pair<double, double> windows[] = { { 0.25, 0.5 }, { 0.75, 0.75 }, { 1.5, 1.0 } };
    constexpr int numLayouts = 6;
    double centroids[3] = {};
    for (std::uint32_t seed = 1; seed <= (std::uint32_t) numLayouts; ++seed)
    {
        auto processor = makeSeeded ({ { "shift", -12.0f }, { "mix", 1.0f } }, seed);
        const auto out = burstResponse (*processor, 2.5);
        for (size_t w = 0; w < 3; ++w)
            centroids[w] += spectralCentroid (out, windows[w].first, windows[w].second) / numLayouts;
    }

    // The shifter sits in one of twelve lines, so a pass lowers part of the sound and the mean
    // frequency falls gradually instead of halving.
    EXPECT_LT (centroids[0], 1000.0);
    EXPECT_LT (centroids[1], centroids[0]);
    EXPECT_LT (centroids[2], centroids[1]);
    // Asks for a clear drop, since three nearly equal values could be in order by chance.
    EXPECT_LT (centroids[2], 0.7 * centroids[0]);
}

TEST (ShimmerReverb, MonoRunsOneNetworkAndStereoTwoIndependentOnes)
{
    auto processor = makePrepared ({ { "mix", 1.0f } });
    EXPECT_NE (processor->getNetwork (0)->relativeDelay, processor->getNetwork (1)->relativeDelay);

    juce::AudioBuffer<float> mono (1, blockSize);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    // The impulse is in the first block alone. 40 blocks are 20480 samples, about 427 ms, longer
    // than the largest mapped delay of 250 ms, so it has time to come round.
    for (int b = 0; b < 40; ++b)
    {
        processor->processAudioBlock (mono);
        mono.clear();
    }
    // Had the second network processed the impulse, its lines would hold traces of it.
    for (const auto& line : processor->getNetwork (1)->lines)
        for (const auto v : line)
            ASSERT_EQ (v, 0.0f);
}

TEST (ShimmerReverb, EveryPreparationAtEveryRateDrawsTheSameLayout)
{
    // The layout decides the level a phrase gets: a host's re-preparation, a new rate or a
    // reloaded session must not draw another one. The two channels' layouts differ.
    auto first = makePrepared ({}, 48000.0);
    auto second = makePrepared ({}, 96000.0);
    const auto layout0 = first->getNetwork (0)->relativeDelay;
    const auto layout1 = first->getNetwork (1)->relativeDelay;
    EXPECT_NE (layout0, layout1);
    EXPECT_EQ (second->getNetwork (0)->relativeDelay, layout0);
    EXPECT_EQ (second->getNetwork (1)->relativeDelay, layout1);

    // Preparing the same object again would expose a generator that carries on from its last draw,
    // which two fresh processors cannot show.
    first->prepareProcessing (768000.0, blockSize);
    EXPECT_EQ (first->getNetwork (0)->relativeDelay, layout0);
    EXPECT_EQ (first->getNetwork (1)->relativeDelay, layout1);
}

TEST (ShimmerReverb, MixZeroReturnsTheInput)
{
    ProcessorBench bench ("Shimmer Reverb", sampleRate, blockSize);
    bench.setParameter ("mix", 0.0f);
    // Prepared after mix is set, because the comparison starts at the very first sample.
    bench.prepare (sampleRate, blockSize);
    const auto inputs = bench.makeInputs (TestSignal::Noise, 2, 24000, 0.5f);
    const auto outputs = bench.run (inputs);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 24000; ++n)
            ASSERT_NEAR (outputs[0].getSample (ch, n), inputs[0].getSample (ch, n), 1.0e-6f);
}

TEST (ShimmerReverb, ProcessAfterReleaseMemoryPassesTheInputThrough)
{
    // Fully wet, so an unchanged input means a pass-through and not the dry part of the mix.
    auto processor = makePrepared ({ { "mix", 1.0f } });
    processor->releaseMemory();
    EXPECT_EQ (processor->getNetwork (0), nullptr);

    juce::AudioBuffer<float> block (2, blockSize);
    // The channels are offset in phase, so a swapped or duplicated channel would show.
    for (int n = 0; n < blockSize; ++n)
        for (int ch = 0; ch < 2; ++ch)
            block.setSample (ch, n, std::sin (0.01f * (float) (n + ch)));
    const juce::AudioBuffer<float> copy (block);
    processor->processAudioBlock (block);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (block.getSample (ch, n), copy.getSample (ch, n));
}
} // namespace
