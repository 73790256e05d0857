/*
 * Measures the Octaver by isolating the part it adds. The dry input passes at unity gain, so
 * subOctaveOf runs a signal through the processor and subtracts the input, and amplitudeAt then
 * reads the strength of one frequency in what remains. With these the tests check that a sine
 * gains a component at half its pitch, that the mix sets its level by a decibel law, and that very
 * quiet input produces none. Others compare samples exactly, where the audio must come through
 * untouched.
 */
#include <thrum/processors/other/Octaver.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ferrox::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> sine (double freqHz, int numChannels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * n / fs));
    return buffer;
}

/** The amplitude of the component at freqHz over the second half of channel 0 (a whole number of its periods). */
double amplitudeAt (const juce::AudioBuffer<float>& signal, double freqHz)
{
    // The second half leaves the start-up out. Whole periods keep other frequencies from leaking
    // into the reading: for 41.205 Hz in 24000 samples, 20.6 periods become 20, or 23298 samples.
    // A frequency with less than one period in that half would give a length of 0 and a division
    // by it, so a one-second signal needs at least 2 Hz.
    const auto half = signal.getNumSamples() / 2;
    const auto periods = std::floor (half * freqHz / fs);
    const auto length = (int) std::round (periods * fs / freqHz);
    const std::vector<float> tail (signal.getReadPointer (0) + signal.getNumSamples() - length,
                                   signal.getReadPointer (0) + signal.getNumSamples());
    // A sine of amplitude A sums to A * length / 2 at its own frequency, hence the factor 2 /
    // length.
    return 2.0 * magnitudeAt (tail, freqHz, fs) / length;
}

juce::AudioBuffer<float> subOctaveOf (const juce::AudioBuffer<float>& input, float mix)
{
    ProcessorBench bench ("Octaver", fs, blockSize);
    bench.setParameter ("mix", mix);
    auto output = bench.run ({ input })[0];
    // Works because the dry signal comes out undelayed and unscaled at any mix; what is left is
    // the processed part alone.
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        juce::FloatVectorOperations::subtract (output.getWritePointer (ch), input.getReadPointer (ch), output.getNumSamples());
    return output;
}
} // namespace

TEST (Octaver, DescribesItself)
{
    Octaver octaver;
    EXPECT_EQ (octaver.getName(), "Octaver");
    EXPECT_EQ (octaver.getCategory(), ProcessorCategory::Other);
    EXPECT_EQ (octaver.getUIOptions().backgroundColour.getARGB(), 0xFF5C96ACu);
    EXPECT_EQ (octaver.getUIOptions().powerColour.getARGB(), 0xFFD8D737u);
    EXPECT_TRUE (octaver.getUIOptions().paramIDsToSkip.isEmpty());
}

TEST (Octaver, AddsTheOctaveBelowASine)
{
    for (const auto freqHz : { 82.41, 110.0, 196.0, 330.0 })
    {
        const auto input = sine (freqHz, 1, (int) fs, 0.5f);
        const auto sub = subOctaveOf (input, 0.75f);

        // The processed part repeats every two input cycles: a strong component at half the pitch.
        const auto atHalf = amplitudeAt (sub, freqHz / 2.0);
        EXPECT_GT (atHalf, 0.1) << freqHz;
        // Comparing with the component at the input's own pitch rules out a processed part that
        // merely copies the input.
        EXPECT_GT (atHalf, 2.0 * amplitudeAt (sub, freqHz)) << freqHz;
    }
}

TEST (Octaver, MixZeroGivesExactlyTheDryInput)
{
    ProcessorBench bench ("Octaver", fs, blockSize);
    bench.setParameter ("mix", 0.0f);
    const auto input = bench.makeInputs (TestSignal::Sine, 2, 9600)[0];
    const auto output = bench.run ({ input })[0];

    // A new processor's octave gain already starts at 0 and stays there.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 9600; ++n)
            ASSERT_EQ (output.getSample (ch, n), input.getSample (ch, n)) << n;
}

TEST (Octaver, MixSetsTheSubOctaveLevelInDecibels)
{
    struct Row
    {
        float mix, gainDB;
    };
    // The rows follow 48 * (mix - 0.5) dB: 0.75 gives 12 dB, and 0.0001 gives -23.9952 dB.
    for (const auto row : { Row { 0.5f, 0.0f }, Row { 0.75f, 12.0f }, Row { 1.0f, 24.0f }, Row { 0.25f, -12.0f }, Row { 0.0001f, -23.9952f } })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (Octaver::octaveGainFor (row.mix)), row.gainDB, 1.0e-3f) << row.mix;
    // At the very bottom the law is cut off: it would give about -24 dB here, but the gain has to
    // be exactly 0 for the dry signal to pass unchanged.
    EXPECT_EQ (Octaver::octaveGainFor (0.0f), 0.0f);
    EXPECT_EQ (Octaver::octaveGainFor (0.0000009f), 0.0f);

    // Through the processor: the sub-octave's level moves by the law, the dry sine stays at unity.
    const auto input = sine (110.0, 1, (int) fs, 0.5f);
    // Mix 0.5 is 0 dB, so dividing by this reading cancels the sub-octave's own strength and
    // leaves just the mix gain. 55 Hz is the octave below 110 Hz.
    const auto unity = amplitudeAt (subOctaveOf (input, 0.5f), 55.0);
    for (const auto row : { Row { 0.25f, -12.0f }, Row { 0.75f, 12.0f }, Row { 1.0f, 24.0f } })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (amplitudeAt (subOctaveOf (input, row.mix), 55.0) / unity), row.gainDB, 0.05) << row.mix;
}

TEST (Octaver, SilenceAndTinySignalsNeverToggle)
{
    ProcessorBench bench ("Octaver", fs, blockSize);
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    const auto silent = bench.run ({ silence })[0];
    EXPECT_EQ (silent.getMagnitude (0, 0, 4800), 0.0f);

    // A filtered level at or under the arming level keeps one sign: the processed part follows the envelope only.
    const auto tiny = sine (110.0, 1, (int) fs, 0.00002f);
    const auto sub = subOctaveOf (tiny, 0.5f);
    // The envelope of a 110 Hz sine has two peaks a cycle and so ripples at 220 Hz. Toggling would
    // instead show at 55 Hz, which must stay a thousand times weaker. The added 1.0e-12 keeps the
    // limit above zero.
    EXPECT_LT (amplitudeAt (sub, 55.0), 1.0e-3 * amplitudeAt (sub, 220.0) + 1.0e-12);
}

TEST (Octaver, BypassPassesTheAudio)
{
    ProcessorBench bench ("Octaver", fs, blockSize);
    bench.setBypassed (true);
    const auto input = bench.makeInputs (TestSignal::Noise, 2, 2048)[0];
    const auto output = bench.run ({ input })[0];
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 2048; ++n)
            ASSERT_EQ (output.getSample (ch, n), input.getSample (ch, n));
}

TEST (Octaver, ProcessesTwoChannelsAtMost)
{
    // The graph never sends more; any further channel is left as it came.
    Octaver octaver;
    octaver.prepareProcessing (fs, blockSize);
    auto buffer = sine (110.0, 3, blockSize, 0.5f);
    const auto input = buffer;
    for (int b = 0; b < 20; ++b)
    {
        // Processing works in place, so the input is restored before each pass. Twenty blocks,
        // about 0.2 s, give the octave time to build up.
        buffer.makeCopyOf (input);
        octaver.processAudioBlock (buffer);
    }
    for (int n = 0; n < blockSize; ++n)
        ASSERT_EQ (buffer.getSample (2, n), input.getSample (2, n));
    // Shows that channel 0 was in fact processed, without which the check on the third channel
    // would prove little.
    EXPECT_GT (std::abs (buffer.getSample (0, blockSize - 1) - input.getSample (0, blockSize - 1)), 1.0e-4f);
}
