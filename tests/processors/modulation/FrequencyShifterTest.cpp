#include "ModulatedDelayTestSupport.h"

#include <thrum/processors/modulation/FrequencyShifter.h>

#include <dsp/SineFit.h>

using namespace modulated_delay_test;
using ferrox::test::fitSine;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> sine (int numChannels, int length, double freqHz, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < length; ++n)
            buffer.setSample (ch, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freqHz * n / fs));
    return buffer;
}

/** Laser Trem at 48 kHz in a mode, with a shift, the rest at its defaults (mix 1, feedback 0). */
std::unique_ptr<ProcessorBench> laserTrem (int mode, float shiftHz, float spread = 0.5f)
{
    auto bench = std::make_unique<ProcessorBench> ("Laser Trem", fs, blockSize);
    bench->setParameter ("mode", (float) mode);
    bench->setParameter ("shift", shiftHz);
    bench->setParameter ("spread", spread);
    return bench;
}

/** The amplitude of a frequency in the last second of channel ch (the window parts tones 5 Hz apart). */
double amplitudeAt (const juce::AudioBuffer<float>& signal, int ch, double freqHz)
{
    const auto start = signal.getNumSamples() - (int) fs;
    return fitSine (signal.getReadPointer (ch) + start, (int) fs, freqHz / fs).amplitude;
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
