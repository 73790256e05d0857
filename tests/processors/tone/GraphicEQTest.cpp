/*
 * Checks the graphic equaliser against a separately written analog model and through its
 * parameters, audio output and gain smoothers. The response test sets a gain, prepares the
 * processor, measures a sine through it and compares the level with the model's at the same
 * frequency. The others cover pass-through at 0 dB, the timing of gain ramps and the separation of
 * channel state. Order matters throughout: a gain set before prepareProcessing is measured as a
 * settled response, while one set after it is expected to ramp.
 */
#include <gtest/gtest.h>

#include <thrum/processors/tone/GraphicEQ.h>

#include <complex>
#include <dsp/SineFit.h>

namespace
{
// The host-facing setter takes a normalised value, so the decibels go through the parameter's own
// range first: over -12 to 12 dB without skew, 6 dB becomes 0.75.
void setGain (GraphicEQ& eq, int band, float gainDB)
{
    auto* param = eq.getVTS().getParameter ("gain_" + juce::String (band));
    param->setValueNotifyingHost (param->convertTo0to1 (gainDB));
}

/** The bandwidth law as a plain polynomial in double. */
double referenceQ (double g)
{
    // Coefficients run from the constant term up to g^8. The odd ones are practically zero, which
    // makes the law even: a cut gets the same Q as the boost of equal size.
    static constexpr double q[] { 0.37841624,     -4.7748505e-17, 0.025907669,   1.8986035e-18, -0.00032985187,
                                  -3.0475318e-20, 2.7008066e-06,  5.2118226e-23, -7.7535836e-09 };
    double sum = 0.0;
    // Horner's scheme has to start at the highest power. At g = 0 only q[0] = 0.378 is left; at g
    // = 12 the large terms of alternating sign nearly cancel and leave 2.0.
    for (int k = 8; k >= 0; --k)
        sum = sum * g + q[k];
    return sum;
}

/** Magnitude in dB of the analog peaking prototype at frequency f. */
double referenceResponseDB (double gainDB, double bandHz, double f)
{
    const auto G = std::pow (10.0, gainDB / 20.0);
    const auto Q = referenceQ (gainDB);
    const std::complex<double> s { 0.0, f / bandHz }; // s / wc
    // At the band's own frequency s * s + 1 vanishes and the quotient reduces to max (G, 1) * min
    // (G, 1) = G, exactly the gain asked for. The max and min put G in the numerator for a boost
    // and in the denominator for a cut, so with an even Q law the two are mirror images in dB.
    const auto H = (s * s + s * std::max (G, 1.0) / Q + 1.0) / (s * s + s / (Q * std::min (G, 1.0)) + 1.0);
    return 20.0 * std::log10 (std::abs (H));
}

/** Steady-state gain in dB that a prepared processor applies to a sine at f. */
double measuredResponseDB (GraphicEQ& eq, double f, double fs)
{
    const auto numSamples = (int) (0.2 * fs);
    auto x = ferrox::test::makeSine (numSamples, f / fs, 0.25);
    juce::AudioBuffer<float> buffer (1, numSamples);
    buffer.copyFrom (0, 0, x.data(), numSamples);
    eq.processAudio (buffer);

    // Only the second half is fitted, so the filter's start-up transient stays out of the result:
    // at 48 kHz that is the last 4800 of 9600 samples. Just the amplitude is used, so the phase at
    // which the fit begins does not matter.
    const auto fit = ferrox::test::fitSine (buffer.getReadPointer (0) + numSamples / 2, numSamples / 2, f / fs);
    return juce::Decibels::gainToDecibels (fit.amplitude / 0.25, -200.0);
}
} // namespace

TEST (GraphicEQTest, IdentityParametersAndColours)
{
    GraphicEQ eq;
    EXPECT_EQ (eq.getName(), "Graphic EQ");
    EXPECT_EQ (eq.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (eq.getUIOptions().backgroundColour.getARGB(), 0xffe1be91u);
    EXPECT_EQ (eq.getUIOptions().powerColour.getARGB(), 0xffe70000u);
    EXPECT_EQ (eq.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });

    const juce::StringArray names { "100", "220", "500", "1k", "2.2k", "5k" };
    for (int band = 0; band < GraphicEQ::numBands; ++band)
    {
        // The range and the unnormalised value are read through the concrete parameter type. A
        // missing ID or another type gives null, and the ASSERT ends the test before it is
        // dereferenced.
        auto* param = dynamic_cast<ferrox::FloatParameter*> (eq.getVTS().getParameter ("gain_" + juce::String (band)));
        ASSERT_NE (param, nullptr) << band;
        EXPECT_EQ (param->getName (100), names[band]);
        EXPECT_EQ (param->getNormalisableRange().start, -12.0f);
        EXPECT_EQ (param->getNormalisableRange().end, 12.0f);
        EXPECT_EQ (param->getNormalisableRange().skew, 1.0f) << "no centre, so no skew";
        EXPECT_EQ (param->getCurrentValue(), 0.0f);
    }
}

TEST (GraphicEQTest, QLawAtItsKnownPoints)
{
    for (const auto [gain, q] : { std::pair { 0.0f, 0.378f }, { 3.0f, 0.587f }, { 6.0f, 0.997f }, { 9.0f, 1.414f }, { 12.0f, 2.0f } })
    {
        // The expected values are rounded to three decimals, hence the tolerance of 1.0e-3.
        EXPECT_NEAR (GraphicEQ::adaptiveQ (gain), q, 1.0e-3) << gain;
        EXPECT_NEAR (GraphicEQ::adaptiveQ (-gain), q, 1.0e-3) << -gain;
    }
}

/**
    Each band, at several gains and rates, at its own frequency, half an
    octave and an octave and a half above it: the analog prototype, so that
    a band sounds the same at every processing rate.
*/
TEST (GraphicEQTest, BandsFollowTheAnalogPeakingResponseAtEveryRate)
{
    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
    {
        for (int band = 0; band < GraphicEQ::numBands; ++band)
        {
            for (const auto gain : { -12.0f, -7.5f, 3.0f, 12.0f })
            {
                for (const auto ratio : { 1.0, std::sqrt (2.0), 2.0 * std::sqrt (2.0) })
                {
                    // A fresh processor for each case keeps filter state and gain from the
                    // previous one out of the measurement.
                    GraphicEQ eq;
                    setGain (eq, band, gain);
                    eq.prepareProcessing (fs, 512);

                    const auto bandHz = (double) GraphicEQ::bandFrequenciesHz[(size_t) band];
                    const auto f = bandHz * ratio;
                    // The tolerance is tight at the centre, where the model gives the set gain
                    // itself, and wider on the skirt, where the digital filter may depart slightly
                    // from the analog curve.
                    EXPECT_NEAR (measuredResponseDB (eq, f, fs), referenceResponseDB (gain, bandHz, f), ratio == 1.0 ? 0.02 : 0.2)
                        << "fs " << fs << ", band " << band << ", gain " << gain << " dB, at " << f << " Hz";
                }
            }
        }
    }
}

TEST (GraphicEQTest, AllBandsAtZeroPassTheInputUnchanged)
{
    GraphicEQ eq;
    eq.prepareProcessing (48000.0, 1024);

    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 1024);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);
    // A deep copy, needed because processAudio overwrites the buffer in place.
    const auto input = buffer;

    for (int block = 0; block < 3; ++block)
    {
        eq.processAudio (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                ASSERT_NEAR (buffer.getSample (ch, n), input.getSample (ch, n), 1.0e-6f) << "block " << block << ", channel " << ch;
        // Each block starts from the same input again. Otherwise the next one would process the
        // previous output, and rounding errors would add up against the 1.0e-6 limit.
        buffer.makeCopyOf (input);
    }
}

/** A gain move ramps linearly in dB over floor(0.05 fs) samples, on every channel. */
TEST (GraphicEQTest, GainMovesRampOverFiftyMilliseconds)
{
    for (const auto fs : { 11025.0, 44100.0, 48000.0 })
    {
        SCOPED_TRACE (fs);
        // 11025 Hz is the rate that tests the rounding down: 551.25 becomes 551 samples. The
        // blocks below are then 275, 275 and 1 long, which add up to the whole ramp.
        const auto rampLength = (int) std::floor (0.05 * fs);

        GraphicEQ eq;
        eq.prepareProcessing (fs, 8192);
        setGain (eq, 2, 6.0f);

        juce::AudioBuffer<float> buffer (2, rampLength / 2);
        buffer.clear();
        eq.processAudio (buffer);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (eq.getGainSmoother (ch, 2).isSmoothing());
            // For a ramp of 551 samples the value after 275 is 6 * 275 / 551 = 2.995 dB, not quite
            // half.
            EXPECT_NEAR (eq.getGainSmoother (ch, 2).getCurrentValue(), 6.0f * (float) (rampLength / 2) / (float) rampLength, 1.0e-4f);
            EXPECT_FALSE (eq.getGainSmoother (ch, 1).isSmoothing()) << "bands ramp separately";
        }

        buffer.setSize (2, rampLength - rampLength / 2 - 1);
        eq.processAudio (buffer);
        EXPECT_TRUE (eq.getGainSmoother (0, 2).isSmoothing()) << "one sample of the ramp left";

        buffer.setSize (2, 1);
        eq.processAudio (buffer);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FALSE (eq.getGainSmoother (ch, 2).isSmoothing());
            // Compared exactly: the ramp must land on its target without a rounding remainder.
            EXPECT_EQ (eq.getGainSmoother (ch, 2).getCurrentValue(), 6.0f);
        }
    }
}

/** Each channel has its own state: a mono block leaves the second channel's filters at rest. */
TEST (GraphicEQTest, ChannelsKeepSeparateState)
{
    const auto makeEQ = [] {
        auto eq = std::make_unique<GraphicEQ>();
        setGain (*eq, 0, 12.0f);
        setGain (*eq, 4, -9.0f);
        eq->prepareProcessing (48000.0, 512);
        return eq;
    };

    juce::Random random (3);
    const auto noise = [&random] (int channels) {
        juce::AudioBuffer<float> b (channels, 512);
        for (int ch = 0; ch < channels; ++ch)
            for (int n = 0; n < 512; ++n)
                b.setSample (ch, n, random.nextFloat() - 0.5f);
        return b;
    };

    // This processor gets a mono block and then a stereo one. Its left channel should continue
    // from the first block, and its right should act as if newly prepared.
    auto eq = makeEQ();
    auto first = noise (1);
    auto second = noise (2);

    auto leftOnly = makeEQ();
    auto freshRight = makeEQ();
    juce::AudioBuffer<float> left (1, 1024);
    left.copyFrom (0, 0, first, 0, 0, 512);
    left.copyFrom (0, 512, second, 0, 0, 512);
    juce::AudioBuffer<float> right (1, 512);
    right.copyFrom (0, 0, second, 1, 0, 512);
    // Both references take their input before the noise blocks are processed in place below. The
    // left one runs the two blocks as a single stretch of 1024 samples, so the comparison also
    // shows that the block boundary changes nothing.
    leftOnly->processAudio (left);
    freshRight->processAudio (right);

    eq->processAudio (first);
    eq->processAudio (second);
    for (int n = 0; n < 512; ++n)
    {
        ASSERT_FLOAT_EQ (second.getSample (0, n), left.getSample (0, 512 + n)) << n;
        ASSERT_FLOAT_EQ (second.getSample (1, n), right.getSample (0, n)) << n;
    }
}
