#include <gtest/gtest.h>
#include <thrum/dsp/BBDDelayWrapper.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
using ferrox::BBD::BBDDelayWrapper;

constexpr int blockSize = 512;

std::unique_ptr<ferrox::DelayLineBase<float>> makeBBD (size_t stages)
{
    if (stages == 1024)
        return std::make_unique<BBDDelayWrapper<1024, 0>>();
    return std::make_unique<BBDDelayWrapper<65536, 0>>();
}

void updateFilter (ferrox::DelayLineBase<float>& bbd, float filterFreqHz)
{
    if (auto* small = dynamic_cast<BBDDelayWrapper<1024, 0>*> (&bbd))
        small->updateFilterCoefficients (filterFreqHz);
    else
        dynamic_cast<BBDDelayWrapper<65536, 0>&> (bbd).updateFilterCoefficients (filterFreqHz);
}

/** How the processors drive the chip: the delay set once, the filter frequency once per block (or per sample), then push and pop. */
struct ChipRun
{
    size_t stages = 1024;
    double sampleRate = 48000.0;
    float delaySamples = 480.0f;
    float filterFreqHz = 10000.0f;
    size_t updateInterval = blockSize;
};

std::vector<float> process (const ChipRun& run, const std::vector<float>& input)
{
    auto bbd = makeBBD (run.stages);
    bbd->prepare ({ run.sampleRate, (juce::uint32) blockSize, 1 });
    bbd->setDelay (run.delaySamples);

    std::vector<float> output (input.size());
    for (size_t n = 0; n < input.size(); ++n)
    {
        if (n % run.updateInterval == 0)
            updateFilter (*bbd, run.filterFreqHz);
        bbd->pushSample (0, input[n]);
        output[n] = bbd->popSample (0);
    }
    return output;
}

std::vector<float> noise (size_t numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (numSamples);
    for (auto& s : x)
        s = dist (rng);
    return x;
}

/** Seconds per clock tick for a delay in samples, in double. */
double tickPeriod (size_t stages, double sampleRate, double delaySamples)
{
    const auto Ts = 1.0 / sampleRate;
    const auto span = std::max (delaySamples / sampleRate - Ts, Ts);
    return std::max (span / (2.0 * (double) stages), 0.01 * Ts);
}

/**
    The chip's response at a normalised frequency omega (radians per sample),
    in double, for clocks where every sample reads the buckets written a fixed
    whole number of samples earlier (the path is then time-invariant):

    - input bank: sections sampled at the audio rate, one sample late,
      sum of (residue x Ts) z^-1 / (1 - pole step z^-1);
    - output bank: the direct gain on the bucket output plus the sections'
      gains (residue x pole step^2) on its step from the previous sample.

    The delay itself only turns the phase and is left out.
*/
double responseMagnitude (double sampleRate, double filterFreqHz, double omega)
{
    using C = std::complex<double>;
    const C inputRoots[] = { { -10329.2715, -329.84799 }, { -10329.2715, 329.84799 }, { 366.99057, -1811.4318 }, { 366.99057, 1811.4318 } };
    const C inputPoles[] = { { -55482, -25082 }, { -55482, 25082 }, { -26292, -59437 }, { -26292, 59437 } };
    const C outputRoots[] = { { 0.87299985, 1.5709083 }, { 0.87299985, -1.5709083 }, { 0.43052265, -0.041702323 }, { 0.43052265, 0.041702323 } };
    const C outputPoles[] = { { -51468, -21437 }, { -51468, 21437 }, { -26276, -59699 }, { -26276, 59699 } };

    const auto Ts = 1.0 / sampleRate;
    const auto inputFactor = filterFreqHz / 9900.0;
    const auto outputFactor = filterFreqHz / 9500.0;
    const auto zInv = std::exp (C (0.0, -omega));

    C input = 0.0, steps = 0.0;
    double direct = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        input += inputRoots[i] * inputFactor * Ts * zInv / (1.0 - std::exp (inputPoles[i] * Ts * inputFactor) * zInv);
        steps += outputRoots[i] * std::pow (std::exp (outputPoles[i] * Ts * outputFactor), 2.0);
        direct -= outputRoots[i].real();
    }

    return std::abs (input * (direct + steps.real() * (1.0 - zInv)));
}

/** The amplitude of the component at freqHz in y, over a whole number of periods. */
double amplitudeAt (const std::vector<float>& y, size_t start, double freqHz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = start; n < y.size(); ++n)
    {
        const auto phase = juce::MathConstants<double>::twoPi * freqHz * (double) n / sampleRate;
        re += y[n] * std::cos (phase);
        im += y[n] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / (double) (y.size() - start);
}

double gainDbAt (const ChipRun& run, double freqHz)
{
    const auto settle = (size_t) run.delaySamples + 1000;
    const size_t measured = 9600; // whole periods of every test frequency at 48 kHz

    std::vector<float> x (settle + measured);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * (double) n / run.sampleRate);

    return juce::Decibels::gainToDecibels (amplitudeAt (process (run, x), settle, freqHz, run.sampleRate));
}
} // namespace

TEST (BBDDelayWrapper, SilenceInGivesSilenceOut)
{
    for (const size_t stages : { 1024u, 65536u })
    {
        for (const float delay : { 0.0f, 1.0f, 480.0f, 4800.0f })
        {
            const auto out = process ({ stages, 48000.0, delay, 10000.0f }, std::vector<float> (6000, 0.0f));
            for (size_t n = 0; n < out.size(); ++n)
                ASSERT_EQ (out[n], 0.0f) << stages << " stages, delay " << delay << ", sample " << n;
        }

        // A new prepare discards everything that was played before.
        auto bbd = makeBBD (stages);
        bbd->prepare ({ 48000.0, blockSize, 1 });
        bbd->setDelay (100.0f);
        for (const auto x : noise (2000, 3))
        {
            bbd->pushSample (0, x);
            bbd->popSample (0);
        }
        bbd->prepare ({ 48000.0, blockSize, 1 });
        bbd->setDelay (100.0f);
        for (int n = 0; n < 2000; ++n)
        {
            bbd->pushSample (0, 0.0f);
            ASSERT_EQ (bbd->popSample (0), 0.0f) << stages << " stages, sample " << n;
        }
    }
}

TEST (BBDDelayWrapper, DelayFollowsTheChipClock)
{
    struct Case
    {
        size_t stages;
        double sampleRate;
        float delaySamples;
    };
    const Case cases[] = {
        { 1024, 48000.0, 480.0f },  // 10 ms: 4 or 5 ticks per sample
        { 1024, 48000.0, 960.0f },
        { 1024, 44100.0, 300.0f },
        { 1024, 48000.0, 0.0f },    // clock floor: 100 ticks per sample
        { 65536, 48000.0, 0.0f },   // clock floor: 100 ticks per sample
        { 65536, 44100.0, 4410.0f },
        { 65536, 48000.0, 48000.0f },
    };

    for (const auto& c : cases)
    {
        std::vector<float> impulse ((size_t) c.delaySamples + 3000, 0.0f);
        impulse[0] = 1.0f;
        const auto h = process ({ c.stages, c.sampleRate, c.delaySamples, 10000.0f }, impulse);

        double sum = 0.0, moment = 0.0;
        for (size_t n = 0; n < h.size(); ++n)
        {
            sum += h[n];
            moment += (double) n * h[n];
        }

        // One sample of hand-over into the input bank, then 2 x STAGES + 1
        // ticks through the buckets; the output is taken at the last output
        // tick of a sample, on average one tick before its end. The rest of
        // the tolerance covers the filters' own delay and the tick grid.
        const auto tick = tickPeriod (c.stages, c.sampleRate, c.delaySamples) * c.sampleRate;
        const auto expected = 1.0 + (2.0 * (double) c.stages + 1.0) * tick + tick;
        EXPECT_NEAR (moment / sum, expected, 0.75) << c.stages << " stages at " << c.sampleRate << " Hz, delay " << c.delaySamples;
    }
}

TEST (BBDDelayWrapper, FrequencyResponseMatchesTheFilterBanks)
{
    struct Case
    {
        size_t stages;
        double sampleRate;
        float delaySamples;
        float filterFreqHz;
    };
    const Case cases[] = {
        { 1024, 48000.0, 480.0f, 10000.0f },
        { 1024, 44100.0, 480.0f, 10000.0f },
        { 1024, 48000.0, 480.0f, 9900.0f },
        { 1024, 48000.0, 480.0f, 4000.0f },
        { 65536, 48000.0, 4800.0f, 10000.0f },
        { 65536, 44100.0, 4800.0f, 7000.0f },
    };

    for (const auto& c : cases)
    {
        // The coefficients are recomputed before every sample, as the delay
        // processor does while its smoothers ramp: in between, the section
        // gains keep turning slowly with the clock.
        const ChipRun run { c.stages, c.sampleRate, c.delaySamples, c.filterFreqHz, 1 };
        const auto where = std::to_string (c.stages) + " stages at " + std::to_string (c.sampleRate)
                         + " Hz, filter " + std::to_string (c.filterFreqHz);

        const auto dc = process (run, std::vector<float> ((size_t) c.delaySamples + 1000, 1.0f)).back();
        EXPECT_NEAR (dc, responseMagnitude (c.sampleRate, c.filterFreqHz, 0.0), 1.0e-5) << where;

        // Frequencies of k / 96 of the sample rate: whole periods in the measured stretch.
        for (const int k : { 2, 10, 20, 30, 40 })
        {
            const auto omega = juce::MathConstants<double>::twoPi * k / 96.0;
            const auto expectedDb = juce::Decibels::gainToDecibels (responseMagnitude (c.sampleRate, c.filterFreqHz, omega));
            EXPECT_NEAR (gainDbAt (run, c.sampleRate * k / 96.0), expectedDb, 0.02) << where << ", " << k << "/96 of the rate";
        }
    }

    // What that response is: flat in the bass, a gentle low-pass in the treble.
    const auto dcDb = juce::Decibels::gainToDecibels (responseMagnitude (48000.0, 10000.0, 0.0));
    const auto at = [dcDb] (double hz) { return juce::Decibels::gainToDecibels (responseMagnitude (48000.0, 10000.0, juce::MathConstants<double>::twoPi * hz / 48000.0)) - dcDb; };
    EXPECT_NEAR (at (1000.0), 0.0, 0.1);
    EXPECT_LT (at (10000.0), -1.5);
    EXPECT_LT (at (20000.0), -5.0);
    EXPECT_LT (juce::Decibels::gainToDecibels (responseMagnitude (48000.0, 4000.0, juce::MathConstants<double>::twoPi * 10000.0 / 48000.0))
                   - juce::Decibels::gainToDecibels (responseMagnitude (48000.0, 4000.0, 0.0)),
               at (10000.0) - 3.0);
}

TEST (BBDDelayWrapper, ResetEmptiesTheBucketsButKeepsTheFilterStates)
{
    constexpr float delay = 480.0f;
    const auto input = noise (1000, 9);

    std::vector<float> after[2];
    for (const bool resetHalfway : { false, true })
    {
        BBDDelayWrapper<1024, 0> bbd;
        bbd.prepare ({ 48000.0, blockSize, 1 });
        bbd.setDelay (delay);
        bbd.updateFilterCoefficients (10000.0f);
        for (const auto x : input)
        {
            bbd.pushSample (0, x);
            bbd.popSample (0);
        }

        if (resetHalfway)
            bbd.reset();

        EXPECT_EQ (bbd.getDelay(), delay);
        for (int n = 0; n < 1000; ++n)
        {
            bbd.pushSample (0, 0.0f);
            after[resetHalfway ? 1 : 0].push_back (bbd.popSample (0));
        }
    }

    double energyKept = 0.0, energyAfterReset = 0.0, tailAfterReset = 0.0;
    for (size_t n = 0; n < 1000; ++n)
    {
        energyKept += after[0][n] * after[0][n];
        energyAfterReset += after[1][n] * after[1][n];
        if (n > (size_t) delay + 100)
            tailAfterReset = std::max (tailAfterReset, (double) std::abs (after[1][n]));
    }

    // Without reset the last 480 samples of noise come out; with it only the
    // input bank's short memory and the output's last step remain.
    EXPECT_GT (energyKept, 100.0);
    EXPECT_GT (energyAfterReset, 0.0);
    EXPECT_LT (energyAfterReset, 0.01 * energyKept);
    EXPECT_LT (tailAfterReset, 1.0e-6);
}

TEST (BBDDelayWrapper, ReadPositionOperationsDoNothingAndChannelsAreIndependent)
{
    const auto left = noise (3000, 1);
    const auto right = noise (3000, 2);
    const ChipRun run { 1024, 48000.0, 200.0f, 10000.0f };
    const auto leftAlone = process (run, left);
    const auto rightAlone = process (run, right);

    BBDDelayWrapper<1024, 0> bbd;
    bbd.prepare ({ run.sampleRate, blockSize, 2 });
    bbd.setDelay (run.delaySamples);

    for (size_t n = 0; n < left.size(); ++n)
    {
        if (n % blockSize == 0)
            bbd.updateFilterCoefficients (run.filterFreqHz);

        bbd.pushSample (0, left[n]);
        bbd.pushSample (1, right[n]);
        EXPECT_EQ (bbd.popSample (0, 17.0f, true), 0.0f);
        bbd.incrementReadPointer (1);

        ASSERT_EQ (bbd.popSample (0), leftAlone[n]) << n;
        ASSERT_EQ (bbd.popSample (1), rightAlone[n]) << n;
    }

    EXPECT_EQ (bbd.getDelay(), run.delaySamples);
    bbd.setDelay (-5.0f);
    EXPECT_EQ (bbd.getDelay(), -5.0f);
}

TEST (BBDDelayWrapper, ClearLeavesNoTailAndPlaysLikeANewLine)
{
    constexpr float delay = 480.0f;
    const auto input = noise (1000, 11);

    const auto makeLine = [&] {
        auto bbd = std::make_unique<BBDDelayWrapper<1024, 0>>();
        bbd->prepare ({ 48000.0, blockSize, 1 });
        bbd->setDelay (delay);
        bbd->updateFilterCoefficients (10000.0f);
        return bbd;
    };

    auto used = makeLine();
    for (const auto x : input)
    {
        used->pushSample (0, x);
        used->popSample (0);
    }
    used->clear();

    auto fresh = makeLine();
    for (int n = 0; n < 2000; ++n)
    {
        // Silence first: nothing of the noise may come out; then both must play the same.
        const auto x = n < 1000 ? 0.0f : input[(size_t) (n - 1000)];
        used->pushSample (0, x);
        fresh->pushSample (0, x);
        const auto a = used->popSample (0);
        const auto b = fresh->popSample (0);
        if (n < 1000)
            ASSERT_EQ (a, 0.0f) << n;
        else
            ASSERT_NEAR (a, b, 1.0e-5f) << n;
    }
}
