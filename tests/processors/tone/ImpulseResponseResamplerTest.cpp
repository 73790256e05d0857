#include <gtest/gtest.h>

#include <thrum/processors/tone/ImpulseResponseResampler.h>
#include <thrum/processors/tone/LofiIrs.h>

#include <BinaryData.h>

#include "ImpulseResponseTestSupport.h"

#include <complex>

using namespace ferrox::test;
using ferrox::tone::resampleImpulseResponse;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

std::complex<double> responseAt (const juce::AudioBuffer<float>& ir, int channel, double rate, double f)
{
    std::complex<double> sum;
    for (int n = 0; n < ir.getNumSamples(); ++n)
        sum += (double) ir.getSample (channel, n) * std::polar (1.0, -2.0 * pi * f * n / rate);
    return sum;
}

std::vector<double> thirdOctaves (double from, double to)
{
    std::vector<double> points;
    for (auto f = from; f <= to * 1.001; f *= std::pow (2.0, 1.0 / 3.0))
        points.push_back (f);
    return points;
}

juce::AudioBuffer<float> decodeEmbedded (const juce::String& name, double& rate)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ((name.replaceCharacter (' ', '_') + "_wav").toRawUTF8(), size);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << name;
        return {};
    }
    rate = reader->sampleRate;
    juce::AudioBuffer<float> ir (1, (int) reader->lengthInSamples);
    reader->read (&ir, 0, ir.getNumSamples(), 0, true, false);
    return ir;
}
} // namespace

/**
    A cabinet-like response, lowered to 44.1 and 48 kHz and raised up to 768
    kHz: the same complex response over the band, to 0.05 dB and half a
    degree where it is within 20 dB of its peak, and to 50 dB below its peak
    everywhere (it has a notch between its two resonances).
*/
TEST (ImpulseResponseResampler, KeepsTheLevelAndPhaseOfACabinetLikeResponse)
{
    constexpr double irRate = 96000.0;
    auto ir = makeTestIR (irRate, 2);
    ir.applyGain (1, 0, ir.getNumSamples(), 0.5f); // channels on their own

    const auto bands = thirdOctaves (50.0, 16000.0);
    auto peak = 0.0;
    for (const auto f : bands)
        peak = std::max (peak, std::abs (responseAt (ir, 0, irRate, f)));

    for (const auto rate : { 44100.0, 48000.0, 192000.0, 768000.0 })
    {
        const auto resampled = resampleImpulseResponse (ir, irRate, rate);
        ASSERT_EQ (resampled.getNumChannels(), 2);
        EXPECT_NEAR (resampled.getNumSamples() / rate, ir.getNumSamples() / irRate, 0.002) << "as long in time";
        for (const auto f : bands)
        {
            SCOPED_TRACE (juce::String (f) + " Hz at " + juce::String (rate));
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto wanted = responseAt (ir, ch, irRate, f);
                const auto got = responseAt (resampled, ch, rate, f);
                EXPECT_LT (std::abs (got - wanted), 0.003 * peak * (ch == 0 ? 1.0 : 0.5));
                if (std::abs (wanted) > 0.1 * peak * (ch == 0 ? 1.0 : 0.5))
                {
                    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::abs (got) / std::abs (wanted)), 0.0, 0.05);
                    EXPECT_NEAR (std::arg (got / wanted), 0.0, juce::degreesToRadians (0.5)) << "no delay added";
                }
            }
        }
    }
}

/**
    The built-in toy and keyboard responses start abruptly and fall 60 to 80
    dB below their peak in the bass: raised from 44.1 kHz, each keeps its
    response within 0.3 dB over 50 Hz to 16 kHz, the bass included, and its
    phase where it is within 30 dB of its peak.
*/
TEST (ImpulseResponseResampler, KeepsTheResponseOfAbruptResponsesDeepIntoTheBass)
{
    for (const auto& name : LofiIrs::getIRNames())
    {
        double irRate = 0.0;
        const auto ir = decodeEmbedded (name, irRate);
        ASSERT_EQ (irRate, 44100.0);

        auto peak = 0.0;
        for (const auto f : thirdOctaves (50.0, 16000.0))
            peak = std::max (peak, std::abs (responseAt (ir, 0, irRate, f)));

        for (const auto rate : { 48000.0, 96000.0, 768000.0 })
        {
            const auto resampled = resampleImpulseResponse (ir, irRate, rate);
            for (const auto f : thirdOctaves (50.0, 16000.0))
            {
                SCOPED_TRACE (name + " at " + juce::String (f) + " Hz, " + juce::String (rate));
                const auto wanted = responseAt (ir, 0, irRate, f);
                const auto got = responseAt (resampled, 0, rate, f);
                EXPECT_NEAR (juce::Decibels::gainToDecibels (std::abs (got) / std::abs (wanted)), 0.0, 0.3);
                if (std::abs (wanted) > 0.03 * peak)
                {
                    EXPECT_NEAR (std::arg (got / wanted), 0.0, juce::degreesToRadians (3.0));
                }
            }
        }
    }
}

TEST (ImpulseResponseResampler, AtItsOwnRateAResponseIsLeftAlone)
{
    const auto ir = makeTestIR (48000.0, 1);
    const auto same = resampleImpulseResponse (ir, 48000.0, 48000.0);
    ASSERT_EQ (same.getNumSamples(), ir.getNumSamples());
    for (int n = 0; n < ir.getNumSamples(); ++n)
        ASSERT_EQ (same.getSample (0, n), ir.getSample (0, n)) << n;
}
