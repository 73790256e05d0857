#include "ModulatedDelayTestSupport.h"

#include <thrum/processors/modulation/Flanger.h>

using namespace modulated_delay_test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<ProcessorBench> flanger (int delayType, bool internalLfo)
{
    auto bench = std::make_unique<ProcessorBench> ("Flanger", fs, blockSize);
    bench->setParameter ("mix", 1.0f);
    bench->setParameter ("delay_type", (float) delayType);
    if (internalLfo)
    {
        bench->setInputConnected (1, false);
        bench->prepare (fs, blockSize);
    }
    return bench;
}
} // namespace

TEST (Flanger, PulsesArriveAtAmountPlusHalfTheOffset)
{
    // A modulation cable at 0 holds the sweep in its middle: d = o / 2 + m.
    struct Case
    {
        int delayType;
        float amountMs, offsetMs;
        double tolerance;
    };
    for (const auto& c : { Case { 0, 2.0f, 1.0f, 0.3 }, Case { 0, 0.0f, 20.0f, 0.3 }, Case { 0, 10.0f, 4.0f, 0.3 },
                           Case { 1, 2.0f, 1.0f, 2.0 }, Case { 1, 10.0f, 4.0f, 2.0 } })
    {
        SCOPED_TRACE (testing::Message() << "type " << c.delayType << ", " << c.amountMs << " + " << c.offsetMs << " ms");
        const auto expected = (double) Flanger::sweptDelay (0.0f, c.offsetMs * 48.0f, c.amountMs * 48.0f);

        const auto reference = flanger (c.delayType, false);
        reference->setParameter ("delayAmount", 0.0f);
        reference->setParameter ("delayOffset", 0.0f);
        const auto bench = flanger (c.delayType, false);
        bench->setParameter ("delayAmount", c.amountMs);
        bench->setParameter ("delayOffset", c.offsetMs);

        const auto length = (int) fs;
        const std::vector<int> at { 24000, 36000 };
        const Signals inputs { pulses (length, at), silence (length) };
        const auto base = reference->run (inputs)[0];
        const auto out = bench->run (inputs)[0];
        for (int ch = 0; ch < 2; ++ch)
            for (const auto p : at)
            {
                auto measured = arrival (out, ch, p + (int) expected - 10, p + (int) expected + 10) - p;
                if (c.delayType == 0)
                    measured -= arrival (base, ch, p - 4, p + 16) - p;
                EXPECT_NEAR (measured, expected, c.tolerance) << "channel " << ch;
            }
    }
}

TEST (Flanger, DefaultSweepRangeAndRateFollowTheFormula)
{
    // Defaults at 48 kHz: 97.2 to 142.8 samples at 80^0.5 x 0.5 = 4.47 Hz, the channels in antiphase.
    const auto f = Flanger::lfoFrequency (0.5f);
    EXPECT_NEAR (f, 4.4721f, 1.0e-3f);
    EXPECT_FLOAT_EQ (Flanger::sweptDelay (1.0f, 48.0f, 96.0f), 142.8f);
    EXPECT_FLOAT_EQ (Flanger::sweptDelay (-1.0f, 48.0f, 96.0f), 97.2f);

    const auto reference = flanger (0, true);
    reference->setParameter ("delayAmount", 0.0f);
    reference->setParameter ("delayOffset", 0.0f);
    const auto bench = flanger (0, true);

    // A pulse every 400 samples for a second; output 1 is the left LFO of every sample.
    const auto length = (int) fs;
    std::vector<int> at;
    for (int p = 4800; p + 600 < length; p += 400)
        at.push_back (p);
    const Signals inputs { pulses (length, at) };
    const auto base = reference->run (inputs)[0];
    const auto outputs = bench->run (inputs);
    const auto& out = outputs[0];
    const auto& lfo = outputs[1];

    // The LFO is the closed-form sine from 0, rising: sin (2 pi f n / fs) / cos (pi f / fs).
    for (int n = 0; n < length; n += 97)
        ASSERT_NEAR (lfo.getSample (0, n), std::sin (juce::MathConstants<double>::twoPi * f * n / fs) / std::cos (juce::MathConstants<double>::pi * f / fs), 2.0e-3)
            << n;

    double shortest = 1.0e9, longest = 0.0;
    for (const auto p : at)
    {
        const auto offset = arrival (base, 0, p - 4, p + 16) - p;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto measured = arrival (out, ch, p + 90, p + 150) - p - offset;

            // The line is read at the output time t, so t - d (t) = p; the right channel's LFO is the left's negated.
            auto t = (double) p + 120.0;
            for (int i = 0; i < 4; ++i)
                t = p + (double) Flanger::sweptDelay ((ch == 0 ? 1.0f : -1.0f) * lfo.getSample (0, (int) std::round (t)), 48.0f, 96.0f);
            EXPECT_NEAR (measured, t - p, 0.5) << "pulse at " << p << ", channel " << ch;

            shortest = std::min (shortest, measured);
            longest = std::max (longest, measured);
        }
    }
    EXPECT_NEAR (shortest, 97.2, 1.5);
    EXPECT_NEAR (longest, 142.8, 1.5);
}

TEST (Flanger, MixZeroIsDryAndTheLinesClearOnSwitchAndBypass)
{
    {
        auto bench = flanger (0, true);
        bench->setParameter ("mix", 0.0f);
        const auto input = noise ((int) fs / 2);
        const auto dry = bench->run ({ input })[0];
        ASSERT_EQ (dry.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = (int) (0.1 * fs); n < dry.getNumSamples(); ++n)
                ASSERT_NEAR (dry.getSample (ch, n), input.getSample (0, n), 1.0e-6f);
    }

    // Ten milliseconds of line: without a clear the noise comes out long after the input stops.
    expectSwitchAndBypassClearTheLines (
        [] (int type) {
            auto bench = flanger (type, false);
            bench->setParameter ("delayAmount", 10.0f);
            return bench;
        },
        1.0);
}

TEST (Flanger, LowProjectRatesKeepTheLowPassesStable)
{
    // At 22.05 kHz the 10 and 12 kHz cutoffs lie above Nyquist: they are held at 0.45 of the rate.
    for (const auto rate : { 22050.0, 16000.0, 8000.0 })
    {
        SCOPED_TRACE (rate);
        for (const auto* name : { "Flanger", "Chorus" })
        {
            ProcessorBench bench (name, rate, blockSize);
            const auto input = noise ((int) rate);
            const auto out = bench.run ({ input, silence ((int) rate) })[0];
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
            {
                for (int n = 0; n < out.getNumSamples(); ++n)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, n))) << name << " " << n;
                EXPECT_LT (out.getMagnitude (ch, 0, out.getNumSamples()), 2.0f) << name;
                EXPECT_GT (energyFrom (out, ch, 0), 1.0) << name;
            }
        }
    }
}
