/*
 * Runs signals through the Poly-M filter on a bench that feeds two inputs and collects three
 * outputs, and calls its static rate and parameter functions directly. Steady sine gains are held
 * against a linear model in dB, with room for the resamplers' ripple. Where two runs must do the
 * same arithmetic, as above the cutoff limit or at another block size, the outputs must match
 * exactly. Such comparisons need a new bench for each run, since the integrators keep their values
 * even across a prepare.
 */
#include "TwoInputFilterTestSupport.h"

#include <thrum/processors/tone/PolyM.h>

#include <gtest/gtest.h>

#include <complex>

using namespace ferrox::test;

namespace
{
/** The three outputs of a sine through Poly-M, without a modulation cable. */
ferrox::test::Signals runSine (double sampleRate, float cutoff, double freqHz, float peak, int numSamples)
{
    ProcessorBench bench ("Poly-M", sampleRate, 512);
    bench.setParameter ("freq", cutoff);
    bench.setInputConnected (1, false);
    bench.prepare (sampleRate, 512);
    return bench.run ({ sineSignal (1, numSamples, freqHz, sampleRate, peak), juce::AudioBuffer<float> (1, numSamples) });
}
} // namespace

TEST (PolyM, OversamplingAndCutoffLimitByRate)
{
    struct Row
    {
        double sampleRate;
        int factor;
        float limitHz;
    };
    // Each limit is 0.075 times the oversampled rate: 44100 x 3 x 0.075 = 9922.5 Hz and 96000 x 2
    // x 0.075 = 14400 Hz. A change to a factor therefore moves the limit of that row too.
    for (const auto& row : { Row { 44100.0, 3, 9922.5f }, Row { 48000.0, 3, 10800.0f }, Row { 88200.0, 2, 13230.0f }, Row { 96000.0, 2, 14400.0f }, Row { 192000.0, 1, 14400.0f } })
    {
        SCOPED_TRACE (row.sampleRate);
        EXPECT_EQ (PolyM::oversamplingFactorFor (row.sampleRate), row.factor);
        EXPECT_FLOAT_EQ (PolyM::maxCutoffFor (row.sampleRate), row.limitHz);

        // The factor is read with no call to prepare, so building the bench at a rate has to be
        // enough to set it.
        ProcessorBench bench ("Poly-M", row.sampleRate, 256);
        EXPECT_EQ (bench.processorAs<PolyM>().getOversamplingFactor(), row.factor);

        // Two cutoffs above the limit sound the same; one below it does not.
        const auto numSamples = (int) (row.sampleRate / 20.0);
        // 20000 Hz lies above the limit in every row, and so does 1.2 times the limit (17280 Hz at
        // most). Both must be clamped to the same cutoff for the outputs to be bit-identical. The
        // run at 0.8 times the limit shows that the cutoff does matter to this signal.
        const auto atLimit = runSine (row.sampleRate, 20000.0f, 3000.0, 0.1f, numSamples);
        const auto aboveLimit = runSine (row.sampleRate, row.limitHz * 1.2f, 3000.0, 0.1f, numSamples);
        const auto belowLimit = runSine (row.sampleRate, row.limitHz * 0.8f, 3000.0, 0.1f, numSamples);
        for (int port = 0; port < 3; ++port)
        {
            EXPECT_EQ (maxDifference (atLimit[(size_t) port], aboveLimit[(size_t) port]), 0.0f) << "output " << port;
            EXPECT_GT (maxDifference (atLimit[(size_t) port], belowLimit[(size_t) port]), 1.0e-3f) << "output " << port;
        }
    }
}

/**
    At small signals the core is the linear trapezoidal state-variable filter:
    hp, bp, lp = s^2, s, 1 over s^2 + k1 s + k2, with s = j tan (pi f / fsOS) / tan (pi fc / fsOS).
*/
TEST (PolyM, SmallSignalResponsesAreTheLinearStateVariableFilter)
{
    struct Setting
    {
        float resonance, dampingDB;
    };
    for (const auto sampleRate : { 48000.0, 96000.0 })
    {
        for (const auto& setting : { Setting { 0.5f, 0.0f }, Setting { 0.9f, -6.0f }, Setting { 0.1f, 9.0f } })
        {
            // The core runs at the oversampled rate (144000 Hz for 48000, 192000 Hz for 96000), so
            // both tangents of the model have to use that rate, not the bench's.
            const auto fsOS = sampleRate * PolyM::oversamplingFactorFor (sampleRate);
            const auto fc = 1000.0;
            const auto k1 = (double) PolyM::resonanceToK1 (setting.resonance);
            const auto k2 = (double) PolyM::dampingToK2 (setting.dampingDB);

            for (const auto f : { 150.0, 700.0, 1000.0, 1500.0, 6000.0 })
            {
                SCOPED_TRACE (testing::Message() << sampleRate << " Hz, k1 " << k1 << ", k2 " << k2 << ", " << f << " Hz");
                const auto numSamples = (int) (0.25 * sampleRate);
                constexpr float peak = 1.0e-4f;

                ProcessorBench bench ("Poly-M", sampleRate, 512);
                bench.setParameter ("freq", (float) fc);
                bench.setParameter ("k1", setting.resonance);
                bench.setParameter ("k2", setting.dampingDB);
                bench.setInputConnected (1, false);
                bench.prepare (sampleRate, 512);
                const auto outputs = bench.run ({ sineSignal (1, numSamples, f, sampleRate, peak), juce::AudioBuffer<float> (1, numSamples) });

                // At f = fc the two tangents cancel and s = j, so all three expected gains are the
                // same, 1 / |k2 - 1 + j k1|. Away from the cutoff, s scales them apart.
                const std::complex<double> s { 0.0, std::tan (juce::MathConstants<double>::pi * f / fsOS) / std::tan (juce::MathConstants<double>::pi * fc / fsOS) };
                const auto denominator = s * s + k1 * s + k2;
                const double expected[] { std::abs (s * s / denominator), std::abs (s / denominator), std::abs (1.0 / denominator) };

                for (int port = 0; port < 3; ++port)
                {
                    // The elliptic up- and down-samplers add their 0.1 dB passband ripple each.
                    const auto gain = sineGain (outputs[(size_t) port], 0, f, sampleRate, peak);
                    // Two ripples of up to 0.1 dB each put the gain between -0.2 and 0 dB. The
                    // window is centred between them at -0.1 and leaves 0.02 dB beyond either end.
                    EXPECT_NEAR (juce::Decibels::gainToDecibels (gain / expected[port]), -0.1, 0.12) << "output " << port;
                }
            }
        }
    }
}

TEST (PolyM, IntegratorsKeepTheirValuesAcrossPrepare)
{
    ProcessorBench bench ("Poly-M", 48000.0, 256);
    bench.setInputConnected (1, false);
    bench.process ({ sineSignal (2, 256, 200.0, 48000.0, 0.5f), juce::AudioBuffer<float> (1, 256) });

    auto& polyM = bench.processorAs<PolyM>();
    const auto s1 = polyM.getIntegratorState (0, 0);
    const auto s2 = polyM.getIntegratorState (1, 1);
    // Both values must differ from zero here, or a prepare that cleared the integrators would
    // still pass the comparisons below.
    ASSERT_NE (s1, 0.0f);
    ASSERT_NE (s2, 0.0f);

    // Rate, block size and oversampling factor (3 to 2) all change at once, and the integrators
    // still have to come through untouched.
    bench.prepare (96000.0, 128);
    EXPECT_EQ (polyM.getIntegratorState (0, 0), s1);
    EXPECT_EQ (polyM.getIntegratorState (1, 1), s2);
    EXPECT_EQ (polyM.getOversamplingFactor(), 2);
}

/**
    The nonlinear solves of a block run several samples at a time, each
    sample stopping after its own settled pass: the block size, which moves
    every sample into other company, changes nothing.
*/
TEST (PolyM, BlockSizeDoesNotChangeTheSolve)
{
    // The two rates cover both arrangements: 48000 Hz is oversampled by 3, while 192000 Hz has a
    // factor of 1, so that a block of 1 gives the core a single sample per channel.
    for (const auto sampleRate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const auto numSamples = (int) (sampleRate / 10.0);
        const auto audio = noiseSignal (2, numSamples, 1.0f);
        const auto modulation = sineSignal (1, numSamples, 7.0, sampleRate, 1.0f);
        const auto run = [&] (int blockSize)
        {
            ProcessorBench bench ("Poly-M", sampleRate, blockSize);
            bench.setParameter ("freq", 3000.0f);
            bench.setParameter ("k1", 0.9f);
            bench.setParameter ("k2", 9.0f);
            bench.setParameter ("mod_depth", 0.7f);
            bench.prepare (sampleRate, blockSize);
            return bench.run ({ audio, modulation });
        };
        const auto reference = run (512);
        for (const auto blockSize : { 1, 37, 200 })
        {
            const auto other = run (blockSize);
            for (int port = 0; port < 3; ++port)
                EXPECT_EQ (maxDifference (reference[(size_t) port], other[(size_t) port]), 0.0f) << "block " << blockSize << ", output " << port;
        }
    }
}
