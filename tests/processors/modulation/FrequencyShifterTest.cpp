#include "ModulatedDelayTestSupport.h"

#include <thrum/processors/modulation/FrequencyShifter.h>

#include <dsp/SineFit.h>

using namespace modulated_delay_test;
using ferrox::test::fitSine;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> sine (int numChannels, int length, double freqHz, float amplitude = 0.5f, double rate = fs)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < length; ++n)
            buffer.setSample (ch, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * n / rate));
    return buffer;
}

/** Laser Trem in a mode, with a shift, the rest at its defaults (mix 1, feedback 0). */
std::unique_ptr<ProcessorBench> laserTrem (int mode, float shiftHz, float spread = 0.5f, double rate = fs)
{
    const auto blockAtRate = (int) std::lround (blockSize * rate / fs);
    auto bench = std::make_unique<ProcessorBench> ("Laser Trem", rate, blockAtRate);
    bench->setParameter ("mode", (float) mode);
    bench->setParameter ("shift", shiftHz);
    bench->setParameter ("spread", spread);
    bench->prepare (rate, blockAtRate); // the smoothers start at the values set
    return bench;
}

/** The amplitude of a frequency in the last second of channel ch (the window parts tones 5 Hz apart). */
double amplitudeAt (const juce::AudioBuffer<float>& signal, int ch, double freqHz, double rate = fs)
{
    const auto second = (int) std::lround (rate);
    const auto start = signal.getNumSamples() - second;
    return fitSine (signal.getReadPointer (ch) + start, second, freqHz / rate).amplitude;
}
} // namespace

TEST (LaserTrem, ShiftsASineUpAndDownWithTheImageFarBelow)
{
    for (const auto shift : { 10.0f, -10.0f, 20.0f, -5.0f })
    {
        SCOPED_TRACE (shift);
        const auto out = laserTrem (0, shift)->run ({ sine (1, 2 * (int) fs, 1000.0) })[0];
        ASSERT_EQ (out.getNumChannels(), 1);

        const auto shifted = amplitudeAt (out, 0, 1000.0 + shift);
        EXPECT_NEAR (shifted, 0.5, 0.01);
        EXPECT_LT (amplitudeAt (out, 0, 1000.0 - shift), 0.01 * shifted); // the other sideband, below -40 dB
        EXPECT_LT (amplitudeAt (out, 0, 1000.0), 0.01 * shifted);
    }
}

TEST (LaserTrem, StereoInvertsTheSecondChannelsCarrier)
{
    // Without feedback the second channel is the first negated: at mix 0.5 the two beat in opposite phase.
    const auto input = sine (1, (int) fs, 1000.0);
    const auto out = laserTrem (1, 10.0f)->run ({ input })[0];
    ASSERT_EQ (out.getNumChannels(), 2);
    for (int n = 0; n < out.getNumSamples(); ++n)
        ASSERT_FLOAT_EQ (out.getSample (1, n), -out.getSample (0, n)) << n;

    const auto plain = laserTrem (0, 10.0f)->run ({ input })[0];
    for (int n = 0; n < out.getNumSamples(); ++n)
        ASSERT_FLOAT_EQ (out.getSample (0, n), plain.getSample (0, n)) << n;
}

TEST (LaserTrem, SpreadVoicesSitAtTheSpreadFrequencies)
{
    const auto input = sine (1, 2 * (int) fs, 1000.0);

    // Spread 0: three equal voices, 1.5 times the plain shift in both channels.
    {
        const auto plain = laserTrem (0, 10.0f)->run ({ input })[0];
        const auto spread = laserTrem (2, 10.0f, 0.0f)->run ({ input })[0];
        ASSERT_EQ (spread.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < spread.getNumSamples(); ++n)
                ASSERT_NEAR (spread.getSample (ch, n), 1.5f * plain.getSample (0, n), 1.0e-5f) << ch << " " << n;
    }

    // Spread 1 (b = 2): left = half the 10 Hz voice + the 5 Hz one, right = half the 10 Hz voice + the 20 Hz one.
    const auto out = laserTrem (2, 10.0f, 1.0f)->run ({ input })[0];
    EXPECT_NEAR (amplitudeAt (out, 0, 1005.0), 0.5, 0.01);
    EXPECT_NEAR (amplitudeAt (out, 0, 1010.0), 0.25, 0.01);
    EXPECT_LT (amplitudeAt (out, 0, 1020.0), 0.01);
    EXPECT_NEAR (amplitudeAt (out, 1, 1020.0), 0.5, 0.01);
    EXPECT_NEAR (amplitudeAt (out, 1, 1010.0), 0.25, 0.01);
    EXPECT_LT (amplitudeAt (out, 1, 1005.0), 0.01);

    // A two-channel input is averaged for the shift, while the dry part keeps both channels.
    const auto length = 2 * (int) fs;
    juce::AudioBuffer<float> stereo (2, length);
    stereo.copyFrom (0, 0, sine (1, length, 1000.0), 0, 0, length);
    stereo.copyFrom (1, 0, sine (1, length, 700.0), 0, 0, length);
    auto dryBench = laserTrem (2, 10.0f, 0.0f);
    dryBench->setParameter ("mix", 0.0f);
    const auto dry = dryBench->run ({ stereo })[0];
    for (int ch = 0; ch < 2; ++ch)
        for (int n = (int) (0.1 * fs); n < length; ++n)
            ASSERT_NEAR (dry.getSample (ch, n), stereo.getSample (ch, n), 1.0e-6f);
    const auto wet = laserTrem (2, 10.0f, 0.0f)->run ({ stereo })[0];
    EXPECT_NEAR (amplitudeAt (wet, 0, 1010.0), 1.5 * 0.25, 0.01);
    EXPECT_NEAR (amplitudeAt (wet, 1, 710.0), 1.5 * 0.25, 0.01);
}

TEST (LaserTrem, ModeSwitchRestartsTheCarriers)
{
    // Plain for 1/8 of a carrier cycle, then Stereo: from then on the left channel
    // plays as a Laser Trem started in Stereo at that moment (once the high-pass,
    // which runs on, has forgotten its past).
    const auto input = sine (1, (int) fs, 1000.0);
    const auto switchAt = 600; // 12.5 ms at 10 Hz
    const auto compareFrom = switchAt + 8000;

    auto switched = laserTrem (0, 10.0f);
    auto unswitched = laserTrem (0, 10.0f);
    auto fresh = laserTrem (1, 10.0f);

    juce::AudioBuffer<float> head (1, switchAt), tail (1, (int) fs - switchAt);
    head.copyFrom (0, 0, input, 0, 0, switchAt);
    tail.copyFrom (0, 0, input, 0, switchAt, tail.getNumSamples());

    switched->run ({ head });
    unswitched->run ({ head });
    switched->setParameter ("mode", 1.0f);
    const auto afterSwitch = switched->run ({ tail })[0];
    const auto afterNoSwitch = unswitched->run ({ tail })[0];
    const auto started = fresh->run ({ tail })[0];

    float restarted = 0.0f, runOn = 0.0f;
    for (int n = compareFrom - switchAt; n < tail.getNumSamples(); ++n)
    {
        restarted = std::max (restarted, std::abs (afterSwitch.getSample (0, n) - started.getSample (0, n)));
        runOn = std::max (runOn, std::abs (afterNoSwitch.getSample (0, n) - started.getSample (0, n)));
    }
    EXPECT_LT (restarted, 1.0e-3f);
    EXPECT_GT (runOn, 0.1f);
}

TEST (LaserTrem, FeedbackRepeatsTheShift)
{
    // At feedback 1 (g = 0.95) the shifted signal goes round again: 1000 + 2 x 10 Hz appears.
    auto bench = laserTrem (0, 10.0f);
    bench->setParameter ("feedback", 1.0f);
    const auto out = bench->run ({ sine (1, 2 * (int) fs, 1000.0, 0.1f) })[0];
    const auto first = amplitudeAt (out, 0, 1010.0);
    const auto second = amplitudeAt (out, 0, 1020.0);
    EXPECT_GT (first, 0.05);
    EXPECT_NEAR (second / first, 0.95, 0.05);
}

TEST (LaserTrem, ShiftsAndRepeatsAlikeAtEveryRate)
{
    // A low tone (where the phase splitter's band would have moved up with the rate),
    // shifted and fed back: the first and second repeats and the image below have the
    // same amplitudes at every rate, and at full feedback nothing grows.
    struct Levels
    {
        double first, second, image, peak;
    };
    const auto play = [] (double rate, float feedback)
    {
        auto bench = laserTrem (0, 10.0f, 0.5f, rate);
        bench->setParameter ("feedback", feedback);
        const auto out = bench->run ({ sine (1, 2 * (int) std::lround (rate), 100.0, 0.1f, rate) })[0];
        return Levels { amplitudeAt (out, 0, 110.0, rate), amplitudeAt (out, 0, 120.0, rate), amplitudeAt (out, 0, 90.0, rate),
                        (double) out.getMagnitude (0, 0, out.getNumSamples()) };
    };

    for (const auto feedback : { 0.0f, 0.75f, 1.0f })
    {
        SCOPED_TRACE (feedback);
        const auto reference = play (fs, feedback);
        EXPECT_LT (reference.image, 0.01 * reference.first);
        for (const auto rate : { 44100.0, 96000.0, 384000.0, 768000.0 })
        {
            SCOPED_TRACE (rate);
            const auto levels = play (rate, feedback);
            EXPECT_NEAR (levels.first, reference.first, 0.02 * reference.first);
            EXPECT_NEAR (levels.second, reference.second, 0.02 * reference.first);
            EXPECT_LT (levels.image, 0.01 * levels.first);
            EXPECT_LT (levels.peak, 1.2 * reference.peak);
        }
    }
}
