#include <gtest/gtest.h>

#include <thrum/processors/tone/BlondeTone.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

struct Knobs
{
    float bass = 0.0f, mid = 0.0f, treble = 0.0f;
};

/** The analog bell of the given gain (dB) and Q at f0. */
std::complex<double> bell (double f0, double q, double gainDB, double f)
{
    const auto A = std::sqrt (juce::Decibels::decibelsToGain (gainDB));
    const std::complex<double> s { 0.0, f / f0 };
    const auto k = 1.0 / q;
    return (s * s + k * A * s + 1.0) / (s * s + (k / A) * s + 1.0);
}

/** The analog chain's magnitude at f: the two low-passes and the three bells. */
double chainMagnitude (const Knobs& knobs, double f)
{
    const std::complex<double> s0 { 0.0, f / 2650.0 }, s4 { 0.0, f / 8000.0 };
    const auto H = 1.0 / (s0 * s0 + s0 / 0.5 + 1.0) * bell (685.0, 0.3, 12.0 * knobs.mid, f) * bell (87.0, 0.45, 9.0 * knobs.bass, f)
                   * bell (2800.0, 0.45, 10.0 * knobs.treble, f) / (s4 + 1.0);
    return std::abs (H);
}

std::unique_ptr<BlondeTone> makeTone (const Knobs& knobs, double rate = fs)
{
    auto proc = std::make_unique<BlondeTone>();
    setParameter (*proc, "bass", knobs.bass);
    setParameter (*proc, "mid", knobs.mid);
    setParameter (*proc, "treble", knobs.treble);
    proc->prepareProcessing (rate, 480);
    return proc;
}
} // namespace

TEST (BlondeTone, Identity)
{
    BlondeTone proc;
    EXPECT_EQ (proc.getName(), "Blonde Tone");
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffdb8a2fu);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xfff5d779u);
    EXPECT_EQ (proc.getNetlist(), nullptr);
}

/** The analog chain at every rate, up to near Nyquist: the tone does not depend on the processing rate. */
TEST (BlondeTone, SinesFollowTheAnalogChainAtEveryRate)
{
    const Knobs settings[] { {}, { 1.0f, -1.0f, 1.0f }, { -0.5f, 0.7f, -1.0f } };
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& knobs : settings)
        {
            auto proc = makeTone (knobs, rate);
            for (const auto freq : { 40.0, 87.0, 300.0, 685.0, 2800.0, 6000.0, 8000.0, 15000.0 })
            {
                SCOPED_TRACE (juce::String (knobs.bass) + " " + juce::String (knobs.mid) + " " + juce::String (knobs.treble) + " at "
                              + juce::String (freq) + " Hz, " + juce::String (rate) + " Hz");
                const auto expected = chainMagnitude (knobs, freq);
                EXPECT_NEAR (juce::Decibels::gainToDecibels (settledSineGain (*proc, freq, rate) / expected), 0.0, 0.15);
            }
        }
    }
}

TEST (BlondeTone, EachKnobSetsItsBellAtItsCentre)
{
    // Against the flat chain, only the moved bell differs: its gain at its centre
    // is the knob's.
    struct Case
    {
        Knobs knobs;
        double freq, gainDB;
    };
    const Case cases[] {
        { { 1.0f, 0.0f, 0.0f }, 87.0, 9.0 },  { { -1.0f, 0.0f, 0.0f }, 87.0, -9.0 },  { { 0.0f, -1.0f, 0.0f }, 685.0, -12.0 },
        { { 0.0f, 0.5f, 0.0f }, 685.0, 6.0 }, { { 0.0f, 0.0f, 1.0f }, 2800.0, 10.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.freq);
        const auto flat = settledSineGain (*makeTone ({}), c.freq, fs);
        const auto moved = settledSineGain (*makeTone (c.knobs), c.freq, fs);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (moved / flat), c.gainDB, 0.05);
    }
}

TEST (BlondeTone, TheFirstBlockAfterPrepareRampsTheBellsOverFiftyMilliseconds)
{
    // Prepare settles the bells at 0 dB; the knob setting is reached 2400 samples
    // later.
    auto ramped = makeTone ({ 1.0f, 0.0f, 0.0f });
    const auto w = 2.0 * pi * 87.0 / fs;
    const auto out = playMono (
        *ramped, [w] (int n) { return (float) std::sin (w * n); }, 2400, 240);
    EXPECT_LT (juce::FloatVectorOperations::findMaximum (out.data(), 500), 1.3f) << "the boost is not there at once";
    EXPECT_NEAR (settledSineGain (*ramped, 87.0, fs), chainMagnitude ({ 1.0f, 0.0f, 0.0f }, 87.0), 0.01);
}
