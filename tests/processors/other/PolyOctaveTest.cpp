/*
 * Runs known signals through an octave effect with four outputs, a mix and three separate voices,
 * and measures what comes out. One helper probes a single frequency, a second sweeps that probe
 * over a grid to find the strongest component, and an RMS check makes sure there is a signal to
 * judge. By default the dry signal passes at half gain and the voices are silent, so a test raises
 * the level of the voice it needs before running.
 */
#include <thrum/processors/other/PolyOctave.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace ferrox::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// The default rate is fs, so a test at another rate has to pass its own or the tone lands on the
// wrong pitch.
juce::AudioBuffer<float> sine (double freqHz, int numChannels, int numSamples, float amplitude, double rate = fs)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * n / rate));
    return buffer;
}

/** Hann-windowed magnitude at freqHz over the second half of channel 0. */
double windowedMagnitude (const juce::AudioBuffer<float>& signal, double freqHz)
{
    // Skipping the first half gives the filters time to settle. Of 24000 samples 12000 remain, and
    // the Hann main lobe then reaches 2 * 48000 / 12000 = 8 Hz to each side, wide enough for a 5
    // Hz grid not to miss a peak.
    const auto length = signal.getNumSamples() / 2;
    const auto* x = signal.getReadPointer (0) + signal.getNumSamples() - length;
    const auto w = juce::MathConstants<double>::twoPi * freqHz / fs;
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / (length - 1));
        sum += window * (double) x[n] * std::complex<double> (std::cos (w * n), -std::sin (w * n));
    }
    return std::abs (sum);
}

/** The frequency of the strongest component between 50 Hz and 4 kHz, on a 5 Hz grid. */
double spectralPeakHz (const juce::AudioBuffer<float>& signal)
{
    // Starting below zero lets the first bin win even on silence, which therefore reads as 50 Hz.
    // On a tie the lower frequency stays.
    double bestHz = 0.0, best = -1.0;
    for (double f = 50.0; f <= 4000.0; f += 5.0)
        if (const auto m = windowedMagnitude (signal, f); m > best)
            best = m, bestHz = f;
    return bestHz;
}

double rms (const juce::AudioBuffer<float>& signal)
{
    double sum = 0.0;
    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        for (int n = 0; n < signal.getNumSamples(); ++n)
            sum += (double) signal.getSample (ch, n) * signal.getSample (ch, n);
    return std::sqrt (sum / juce::jmax (1, signal.getNumChannels() * signal.getNumSamples()));
}
} // namespace

TEST (PolyOctave, DescribesItself)
{
    PolyOctave poly;
    EXPECT_EQ (poly.getName(), "Poly Octave");
    EXPECT_EQ (poly.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (poly.getNumInputs(), 1);
    EXPECT_EQ (poly.getNumOutputs(), 4);
    EXPECT_EQ (poly.getPortName (0, false), "Mix Output");
    EXPECT_EQ (poly.getPortName (1, false), "+2 Octave Output");
    EXPECT_EQ (poly.getPortName (2, false), "+1 Octave Output");
    EXPECT_EQ (poly.getPortName (3, false), "-1 Octave Output");
    EXPECT_EQ (poly.getPortName (0, true), "Audio Input");
    EXPECT_EQ (poly.getUIOptions().backgroundColour.getARGB(), 0xFF9FA09Du);
    EXPECT_EQ (poly.getUIOptions().powerColour.getARGB(), 0xFFE70510u);
    EXPECT_EQ (poly.getUIOptions().description, "A \"polyphonic octave generator\" effect.");
}

TEST (PolyOctave, BandCentresSpanTheErbScale)
{
    struct Case
    {
        PolyOctave::BankTuning tuning;
        int band;
        double centreHz;
    };
    // The tolerance is relative: about 0.03 Hz at 163.95 Hz and 10 Hz at 50667 Hz. The function
    // takes no sample rate, so a centre can lie above Nyquist, as the last one does at 48 kHz.
    for (const auto& c : { Case { PolyOctave::bank1Tuning, 0, 163.95 },
                           Case { PolyOctave::bank1Tuning, 43, 8478.0 },
                           Case { PolyOctave::bank2Tuning, 0, 258.7 },
                           Case { PolyOctave::bank2Tuning, 43, 50667.0 } })
        EXPECT_NEAR (PolyOctave::bandCentreHz (c.tuning, c.band), c.centreHz, c.centreHz * 2.0e-4) << "band " << c.band;
}

TEST (PolyOctave, DefaultsPassTheDcBlockedInputAtHalfGainAndSilenceTheVoices)
{
    ProcessorBench bench ("Poly Octave", fs, blockSize);
    const auto input = bench.makeInputs (TestSignal::Noise, 2, 8192, 0.5f);
    const auto outputs = bench.run (input);

    // 20 Hz high-pass, bilinear with pre-warping, in double precision.
    const auto wc = juce::MathConstants<double>::twoPi * 20.0;
    // q equals 1 / tan (wc / (2 fs)), about 764, which gives b0 = 0.9987, b1 = -0.9987 and a1 =
    // -0.9974. Since b0 + b1 is 0, a constant input dies away, while the gain at Nyquist is 1.
    const auto q = (wc / std::tan (wc / (2.0 * fs))) / wc;
    const auto b0 = q / (1.0 + q), b1 = -q / (1.0 + q), a1 = (1.0 - q) / (1.0 + q);

    ASSERT_EQ (outputs[0].getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
    {
        double z = 0.0;
        for (int n = 0; n < input[0].getNumSamples(); ++n)
        {
            const auto x = 0.5 * input[0].getSample (ch, n);
            // z holds what earlier samples contribute to this one, so y must be computed before z
            // is updated.
            const auto y = b0 * x + z;
            z = b1 * x - a1 * y;
            ASSERT_NEAR (outputs[0].getSample (ch, n), y, 2.0e-5) << "channel " << ch << " sample " << n;
        }
    }
    for (int port = 1; port < 4; ++port)
        EXPECT_EQ (outputs[(size_t) port].getMagnitude (0, outputs[(size_t) port].getNumSamples()), 0.0f) << "port " << port;
}

TEST (PolyOctave, EachVoicePeaksAtItsMultipleOfTheInput)
{
    struct Case
    {
        const char* level;
        int port;
        double ratio;
    };
    constexpr double inputHz = 440.0;
    // With 440 Hz in, the peaks are expected at 880, 1320 and 220 Hz; upTwoOctavesPort is checked
    // at three times the input, not four. These lie on the 5 Hz search grid, so the tolerance is
    // one grid step.
    for (const auto& c : { Case { "up_octave", PolyOctave::upOctavePort, 2.0 },
                           Case { "up2_octave", PolyOctave::upTwoOctavesPort, 3.0 },
                           Case { "down_octave", PolyOctave::downOctavePort, 0.5 } })
    {
        ProcessorBench bench ("Poly Octave", fs, blockSize);
        // The dry 440 Hz would otherwise compete in the peak search and break the match between
        // mix and voice.
        bench.setParameter ("dry", 0.0f);
        bench.setParameter (c.level, 1.0f);
        bench.prepare (fs, blockSize); // the levels start where they are set
        const auto outputs = bench.run ({ sine (inputHz, 1, 24000, 0.5f) });
        const auto& voice = outputs[(size_t) c.port];
        EXPECT_NEAR (spectralPeakHz (voice), inputHz * c.ratio, 5.0) << c.level;
        EXPECT_NEAR (spectralPeakHz (outputs[PolyOctave::mixPort]), inputHz * c.ratio, 5.0) << c.level << " in the mix";
        // The peak search names a winner however faint it is, so the voice must also have real
        // level.
        EXPECT_GT (rms (voice), 0.05) << c.level;

        // The mix carries the voice alone while the other levels are 0.
        for (int n = 0; n < voice.getNumSamples(); ++n)
            ASSERT_NEAR (outputs[0].getSample (0, n), voice.getSample (0, n), 1.0e-6f) << c.level;
    }
}

TEST (PolyOctave, StaysFiniteAtLowProcessingRates)
{
    // The second bank's upper bands would be tuned above Nyquist here.
    for (const auto rate : { 22050.0, 32000.0 })
    {
        ProcessorBench bench ("Poly Octave", rate, blockSize);
        for (const auto* id : { "down_octave", "dry", "up_octave", "up2_octave" })
            bench.setParameter (id, 1.0f);
        auto input = bench.makeInputs (TestSignal::Noise, 2, (int) rate, 0.5f);
        input[0].addFrom (0, 0, sine (5000.0, 1, (int) rate, 0.5f, rate), 0, 0, (int) rate);
        const auto outputs = bench.run (input);
        for (int port = 0; port < 4; ++port)
        {
            const auto& out = outputs[(size_t) port];
            // The bound of 10 catches a filter that is growing but has not overflowed within the
            // one second of input.
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                for (int n = 0; n < out.getNumSamples(); ++n)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, n)) && std::abs (out.getSample (ch, n)) < 10.0f)
                        << rate << " Hz, port " << port << " sample " << n;
            // Silence would pass the finite check, so each port must also carry a signal.
            EXPECT_GT (rms (out), 1.0e-3) << rate << " Hz, port " << port;
        }
    }
}

TEST (PolyOctave, KeepsTheInputsChannelCount)
{
    ProcessorBench bench ("Poly Octave", fs, blockSize);
    bench.setParameter ("up_octave", 1.0f);
    bench.process (bench.makeInputs (TestSignal::Sine, 1, blockSize));
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ (bench.getOutput (port).getNumChannels(), 1) << port;
}

// Exact equality would fail if the half gain or the 20 Hz high-pass were still applied. up_octave
// is raised so that its silent port is due to the bypass and not to a level of 0.
TEST (PolyOctave, BypassedPassesTheInputAndSilencesTheVoices)
{
    ProcessorBench bench ("Poly Octave", fs, blockSize);
    bench.setParameter ("up_octave", 1.0f);
    bench.setBypassed (true);
    const auto input = bench.makeInputs (TestSignal::Noise, 2, blockSize);
    bench.process (input);
    const auto& mix = bench.getOutput (0);
    ASSERT_EQ (mix.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (mix.getSample (ch, n), input[0].getSample (ch, n));
    for (int port = 1; port < 4; ++port)
    {
        // The mix keeps two channels, but a bypassed voice port shrinks to one, so a reader cannot
        // assume the input's channel count there.
        EXPECT_EQ (bench.getOutput (port).getNumChannels(), 1);
        EXPECT_EQ (bench.getOutput (port).getMagnitude (0, blockSize), 0.0f);
    }
}
