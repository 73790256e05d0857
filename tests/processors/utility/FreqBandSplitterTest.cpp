/*
 * Measures a three-way band splitter through its impulse responses. A helper feeds one unit
 * impulse through a freshly prepared splitter and copies out what each output port holds; the
 * tests then evaluate the magnitude of those responses, or of their sum, at chosen frequencies.
 * Port 0 is the high band, port 1 the mid and port 2 the low. Crossover parameters are set before
 * the helper runs, since it prepares and processes in one go. Bypass, port names and allocations
 * are checked on ordinary sine blocks.
 */
#include <support/ProcessorBench.h>

#include <thrum/processors/utility/FreqBandSplitter.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

using namespace ferrox::test;

namespace
{
constexpr double sampleRate = 48000.0;

/** Wraps the splitter so a test reads its bands by port. */
struct Splitter : FreqBandSplitter
{
    Splitter() : FreqBandSplitter (nullptr) {}
    // The reference is to the splitter's own output buffer, so copy the samples if they must
    // outlive the next block.
    const juce::AudioBuffer<float>& band (int port) const { return *getOutputBuffer (port); }
};

/** The three bands' impulse responses, one long block. */
std::array<std::vector<float>, 3> bandImpulseResponses (Splitter& splitter, int length, double rate = sampleRate)
{
    // The block size is the whole response length, so a single processAudio call yields the
    // complete response and no stitching of blocks is needed.
    splitter.prepare (rate, length);
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    // A unit impulse has magnitude 1 at every frequency, so the magnitude of a band's response is
    // that band's gain.
    buffer.setSample (0, 0, 1.0f);
    splitter.processAudio (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f) << "the input is left as it was";
    EXPECT_EQ (buffer.getMagnitude (0, 1, length - 1), 0.0f);

    std::array<std::vector<float>, 3> responses;
    for (int port = 0; port < 3; ++port)
    {
        const auto& band = splitter.band (port);
        EXPECT_EQ (band.getNumChannels(), 1);
        responses[(size_t) port].assign (band.getReadPointer (0), band.getReadPointer (0) + length);
    }
    return responses;
}
} // namespace

TEST (FreqBandSplitterTest, BandsSumToAnAllPass)
{
    for (const auto& [low, high] : { std::pair { 250.0f, 1000.0f }, std::pair { 80.0f, 5000.0f } })
    {
        Splitter splitter;
        setParameter (splitter, "cross_low", low);
        setParameter (splitter, "cross_high", high);
        const auto bands = bandImpulseResponses (splitter, 16384);

        // Summed sample by sample, not as magnitudes, so the phase between bands counts: at a
        // crossover two bands of gain 0.5 reach 1 only if they are in phase.
        std::vector<float> sum (bands[0].size());
        for (size_t n = 0; n < sum.size(); ++n)
            sum[n] = bands[0][n] + bands[1][n] + bands[2][n];

        for (const auto freq : { 20.0, 60.0, 150.0, 250.0, 700.0, 1000.0, 3000.0, 10000.0, 20000.0 })
            EXPECT_NEAR (magnitudeAt (sum, freq, sampleRate), 1.0, 1.0e-3) << low << " " << high << " at " << freq;
    }
}

TEST (FreqBandSplitterTest, NeighbouringBandsAreSixDecibelsDownAtEachCrossover)
{
    Splitter splitter; // defaults: 250 Hz and 1000 Hz
    const auto bands = bandImpulseResponses (splitter, 16384);
    const auto dB = [&] (int port, double freq) { return juce::Decibels::gainToDecibels (magnitudeAt (bands[(size_t) port], freq, sampleRate)); };

    // -6.02 dB is a gain of 0.5, so two neighbours in phase add up to 1 at their crossover.
    EXPECT_NEAR (dB (2, 250.0), -6.02, 0.1); // low
    EXPECT_NEAR (dB (1, 250.0), -6.02, 0.1); // mid
    EXPECT_NEAR (dB (1, 1000.0), -6.02, 0.1);
    EXPECT_NEAR (dB (0, 1000.0), -6.02, 0.1); // high

    EXPECT_GT (dB (2, 100.0), -0.5);
    // 500 Hz lies one octave from both crossovers, so the mid band loses a little to each and gets
    // a looser bound than the outer bands.
    EXPECT_GT (dB (1, 500.0), -1.5);
    EXPECT_GT (dB (0, 5000.0), -0.5);
    EXPECT_LT (dB (0, 100.0), -40.0);
    EXPECT_LT (dB (2, 5000.0), -40.0);
}

TEST (FreqBandSplitterTest, CrossoversStayAtTheirFrequenciesAtEveryRate)
{
    // The crossovers are pre-warped: at every rate, a high one at 0.14 of 44.1 kHz too, the
    // neighbouring bands meet at -6 dB at the crossover frequency and the bands sum to an all-pass.
    for (const auto& [low, high] : { std::pair { 250.0f, 1000.0f }, std::pair { 632.5f, 6325.0f } })
        for (const auto rate : { 44100.0, 96000.0, 768000.0 })
        {
            SCOPED_TRACE (testing::Message() << low << " and " << high << " Hz at " << rate << " Hz");
            Splitter splitter;
            setParameter (splitter, "cross_low", low);
            setParameter (splitter, "cross_high", high);
            // The length is 0.35 s at each rate, because the filters ring for a given time, not a
            // given number of samples: 15435 samples at 44.1 kHz, 268800 at 768 kHz. A fixed 16384
            // would cover only 21 ms at the highest rate and cut the response short.
            const auto bands = bandImpulseResponses (splitter, (int) std::lround (0.35 * rate), rate);
            const auto dB = [&] (int port, double freq) { return juce::Decibels::gainToDecibels (magnitudeAt (bands[(size_t) port], freq, rate)); };

            EXPECT_NEAR (dB (2, low), -6.02, 0.1);
            EXPECT_NEAR (dB (1, low), -6.02, 0.1);
            EXPECT_NEAR (dB (1, high), -6.02, 0.1);
            EXPECT_NEAR (dB (0, high), -6.02, 0.1);

            std::vector<float> sum (bands[0].size());
            for (size_t n = 0; n < sum.size(); ++n)
                sum[n] = bands[0][n] + bands[1][n] + bands[2][n];
            // The casts give the list a single element type; floats mixed with doubles would not
            // compile here.
            for (const auto freq : { 60.0, (double) low, 2000.0, (double) high, 15000.0 })
                EXPECT_NEAR (magnitudeAt (sum, freq, rate), 1.0, 1.0e-3) << freq;
        }
}

TEST (FreqBandSplitterTest, BypassCopiesTheInputToEveryBandAndPortsAreNamed)
{
    Splitter splitter;
    splitter.prepare (sampleRate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    fillSine (buffer, 440.0, sampleRate, 0);
    splitter.processAudioBypassed (buffer);
    for (int port = 0; port < 3; ++port)
    {
        ASSERT_EQ (splitter.band (port).getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (splitter.band (port).getSample (ch, 17), buffer.getSample (ch, 17));
    }

    // The second argument selects the side: false names an output port, true an input port.
    EXPECT_EQ (splitter.getPortName (0, false), "High Band Output");
    EXPECT_EQ (splitter.getPortName (1, false), "Mid Output");
    EXPECT_EQ (splitter.getPortName (2, false), "Low Band Output");
    EXPECT_EQ (splitter.getPortName (0, true), "Audio Input");
}

TEST (FreqBandSplitterTest, StereoBlocksWithinThePreparedSizeDoNotAllocate)
{
    Splitter splitter;
    splitter.prepare (sampleRate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, 440.0, sampleRate, 0);
    EXPECT_EQ (ferrox::test::countAllocations ([&] {
                   splitter.processAudio (buffer);
                   // Wraps the first channel of the same memory without copying. It makes the
                   // second call both narrower and shorter than the first, so a change of channel
                   // count and block length is covered too. Its construction also falls inside the
                   // counted region.
                   juce::AudioBuffer<float> mono (buffer.getArrayOfWritePointers(), 1, 128);
                   splitter.processAudio (mono);
               }),
               0);
}
