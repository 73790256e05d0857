#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/ScannerVibrato.h>

#include <cmath>

namespace
{
using ferrox::test::ProcessorBench;
using ferrox::test::TestSignal;

constexpr int numTaps = ScannerVibrato::numTaps;

/** The interpolated table value the audio path reads for tap j at phi, from the closed form at the table points. */
float tableGain (int tap, float phi)
{
    const auto x = juce::jlimit (0.0f, 1.0f, phi) * 1023.0f;
    const auto i = juce::jmin (1022, (int) x);
    const auto f = x - (float) i;
    const auto g0 = ScannerVibrato::tapGain (tap, (float) i / 1023.0f);
    const auto g1 = ScannerVibrato::tapGain (tap, (float) (i + 1) / 1023.0f);
    return g0 + (g1 - g0) * f;
}
} // namespace

TEST (ScannerVibrato, TapGainsSumToOneForEveryScannerPosition)
{
    ScannerVibrato scanner;
    for (int i = 0; i <= 4000; ++i)
    {
        const auto phi = (float) i / 4000.0f;
        auto exact = 0.0f;
        auto tabulated = 0.0f;
        for (int j = 0; j < numTaps; ++j)
        {
            exact += ScannerVibrato::tapGain (j, phi);
            tabulated += scanner.tabulatedTapGain (j, phi);
        }
        ASSERT_NEAR (exact, 1.0f, 1.0e-5f) << phi;
        ASSERT_NEAR (tabulated, 1.0f, 1.0e-5f) << phi;
    }
}

TEST (ScannerVibrato, SweepVisitsTheTapsInScannerOrder)
{
    // At the centres k/16 the tap with that centre alone sounds.
    const std::array<int, 17> order { 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1 };
    for (int k = 0; k <= 16; ++k)
        for (int j = 0; j < numTaps; ++j)
            EXPECT_FLOAT_EQ (ScannerVibrato::tapGain (j, (float) k / 16.0f), j == order[(size_t) k] ? 1.0f : 0.0f) << k << " tap " << j;
}

TEST (ScannerVibrato, DepthZeroHoldsTheScannerAtTheCentreTap)
{
    // phi = 0.5 falls between table points 511 and 512: tap 7 nearly whole,
    // its neighbours 6 and 8 a trace each.
    ScannerVibrato scanner;
    const auto tap7 = 1.0f - 16.0f * (0.5f - 511.0f / 1023.0f);
    EXPECT_NEAR (scanner.tabulatedTapGain (7, 0.5f), tap7, 1.0e-5f);
    EXPECT_NEAR (scanner.tabulatedTapGain (6, 0.5f), 0.5f * (1.0f - tap7), 1.0e-5f);
    EXPECT_NEAR (scanner.tabulatedTapGain (8, 0.5f), 0.5f * (1.0f - tap7), 1.0e-5f);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ (scanner.tabulatedTapGain (j, 0.5f), 0.0f) << j;
}

TEST (ScannerVibrato, WetPathIsTheInvertedWeightedTapsRaisedByThreeDecibels)
{
    // Depth 0 and mix 1: the output is -1.4125 times the centre taps'
    // weighted sum of a line driven by the same input, in every mode.
    for (int mode = 0; mode < ScannerVibratoWDF::numModes; ++mode)
    {
        SCOPED_TRACE (mode);
        ProcessorBench bench ("Scanner Vibrato", 48000.0, 512);
        bench.setParameter ("depth", 0.0f);
        bench.setParameter ("mix", 1.0f);
        bench.setParameter ("mode", (float) mode);
        bench.setInputConnected (1, false);
        bench.prepare (48000.0, 512);

        auto inputs = bench.makeInputs (TestSignal::Noise, 1, 2048, 0.5f);
        const auto outputs = bench.run (inputs);

        ScannerVibratoWDF line;
        line.prepare (48000.0f);
        std::vector<std::vector<float>> taps (numTaps, std::vector<float> (2048));
        std::array<float*, numTaps> pointers {};
        for (size_t j = 0; j < (size_t) numTaps; ++j)
            pointers[j] = taps[j].data();
        line.process (inputs[0].getReadPointer (0), mode, pointers.data(), 2048);

        ASSERT_EQ (outputs[0].getNumChannels(), 1);
        for (int n = 0; n < 2048; n += 7)
        {
            auto wet = 0.0f;
            for (int j = 0; j < numTaps; ++j)
                wet += taps[(size_t) j][(size_t) n] * tableGain (j, 0.5f);
            ASSERT_NEAR (outputs[0].getSample (0, n), -1.4125376f * wet, 1.0e-5f) << n;
        }
    }
}

TEST (ScannerVibrato, WetPathKeepsThePolarityOfTheInput)
{
    // The line inverts, the wet gain inverts back: a settled DC input leaves
    // with its own sign, whatever taps the sweeping scanner reads.
    ProcessorBench bench ("Scanner Vibrato", 48000.0, 512);
    bench.setParameter ("mix", 1.0f);
    bench.setInputConnected (1, false);
    juce::AudioBuffer<float> dc (1, 24000);
    for (int n = 0; n < dc.getNumSamples(); ++n)
        dc.setSample (0, n, 0.5f);
    auto inputs = bench.makeInputs (TestSignal::Sine, 1, 24000);
    inputs[0] = dc;
    const auto out = bench.run (inputs);
    // Every tap is in phase on DC, so wherever the scanner stands the output stays positive.
    for (int n = 12000; n < 24000; ++n)
        ASSERT_GT (out[0].getSample (0, n), 0.0f) << n;
}

TEST (ScannerVibrato, LfoPeriodIsTheRateInSamples)
{
    for (const auto rate : { 0.5f, 6.0f, 10.0f })
    {
        SCOPED_TRACE (rate);
        ProcessorBench bench ("Scanner Vibrato", 48000.0, 512);
        bench.setParameter ("rate", rate);
        bench.setInputConnected (1, false);
        bench.prepare (48000.0, 512);
        const auto length = (int) (48000.0f / rate * 2.5f);
        const auto out = bench.run (bench.makeInputs (TestSignal::Sine, 1, length));
        const auto& lfo = out[1];

        std::vector<double> rising;
        for (int n = 1; n < lfo.getNumSamples(); ++n)
        {
            const auto a = lfo.getSample (0, n - 1), b = lfo.getSample (0, n);
            if (a < 0.0f && b >= 0.0f)
                rising.push_back ((double) (n - 1) + (double) a / ((double) a - (double) b));
        }
        ASSERT_GE (rising.size(), 2u);
        EXPECT_NEAR (rising[1] - rising[0], 48000.0 / rate, 0.05);
        // It starts at 0 and rises.
        EXPECT_EQ (lfo.getSample (0, 0), 0.0f);
        EXPECT_GT (lfo.getSample (0, 1), 0.0f);
    }
}

TEST (ScannerVibrato, StereoMirrorsTheScannerOfTheSecondChannel)
{
    // A mono input with "stereo": two channels from one input, channel 1
    // reading the line at 1 - phi, so at full depth the two differ.
    ProcessorBench bench ("Scanner Vibrato", 48000.0, 512);
    bench.setParameter ("depth", 1.0f);
    bench.setParameter ("mix", 1.0f);
    bench.setParameter ("stereo", 1.0f);
    bench.setInputConnected (1, false);
    bench.prepare (48000.0, 512);
    const auto out = bench.run (bench.makeInputs (TestSignal::Noise, 1, 8192));
    ASSERT_EQ (out[0].getNumChannels(), 2);

    double difference = 0.0;
    for (int n = 0; n < 8192; ++n)
        difference += std::abs (out[0].getSample (0, n) - out[0].getSample (1, n));
    EXPECT_GT (difference, 1.0);
}
