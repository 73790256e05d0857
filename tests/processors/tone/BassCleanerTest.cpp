/*
 * Checks the Bass Cleaner against a closed-form second-order transfer function evaluated at the
 * bilinear image of each test frequency. makeCleaner builds a processor already settled at a knob
 * value, the settled-gain helpers measure it, and plainBilinearMagnitude supplies the expected
 * figure from component values written out here rather than read from the processor. The ramp test
 * reads the filter coefficients directly instead, because it has to catch the processor between
 * two settings.
 */
#include <gtest/gtest.h>

#include <thrum/processors/tone/BassCleaner.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
constexpr double fs = 48000.0;
constexpr double C3 = 1.0e-6, C4 = 4.7e-8, R4 = 3300.0;

double potResistance (double clean)
{
    return (std::pow (10.0, clean) - 1.0) / 9.0 * 50000.0;
}

/** The circuit's transfer function at s, through the plain bilinear transform
 * (K = 2 fs). */
double plainBilinearMagnitude (double clean, double freqHz)
{
    const auto R = potResistance (clean);
    const auto s = bilinearPoint (2.0 * fs, freqHz, fs);
    // At clean 0 the pot is 0 Ohm and X vanishes, so both squared terms drop out and a first-order
    // high-pass remains.
    const auto X = C3 * C4 * R;
    return std::abs (3200.0 * (X * s * s + (C3 + C4) * s) / (R4 * X * s * s + (R4 * (C3 + C4) + R * C3) * s + 1.0));
}

// The knob is set before prepareProcessing so that the cleaner starts settled there; a change made
// afterwards ramps instead.
std::unique_ptr<BassCleaner> makeCleaner (float clean)
{
    auto proc = std::make_unique<BassCleaner>();
    setParameter (*proc, "clean", clean);
    proc->prepareProcessing (fs, 480);
    return proc;
}
} // namespace

TEST (BassCleaner, Identity)
{
    BassCleaner proc;
    EXPECT_EQ (proc.getName(), "Bass Cleaner");
    EXPECT_EQ (proc.getUIOptions().backgroundColour, juce::Colours::dodgerblue.darker (0.4f));
    EXPECT_EQ (proc.getUIOptions().powerColour, juce::Colours::red.brighter (0.1f));
    EXPECT_EQ (proc.getUIOptions().description, "A filter to smooth and dampen bass frequencies.");

    juce::StringArray names;
    for (const auto& q : proc.getNetlist()->quantities)
        names.add (q.name);
    EXPECT_EQ (names, juce::StringArray ({ "R4", "C3", "C4" }));
    EXPECT_GT (proc.getNetlist()->schematicSVGSize, 0);
}

TEST (BassCleaner, PotentiometerLaw)
{
    EXPECT_FLOAT_EQ (BassCleaner::cleanResistance (0.0f), 0.0f);
    EXPECT_NEAR (BassCleaner::cleanResistance (0.5f), 12012.65f, 0.5f);
    EXPECT_NEAR (BassCleaner::cleanResistance (1.0f), 50000.0f, 0.1f);
}

TEST (BassCleaner, SinesFollowThePlainBilinearPrototype)
{
    for (const auto clean : { 0.0f, 0.5f, 1.0f })
    {
        auto proc = makeCleaner (clean);
        for (const auto freq : { 50.0, 200.0, 1000.0, 10000.0 })
        {
            SCOPED_TRACE (juce::String (clean) + " at " + juce::String (freq) + " Hz");
            const auto expected = plainBilinearMagnitude (clean, freq);
            EXPECT_NEAR (settledSineGain (*proc, freq, fs), expected, 0.01 * expected);
        }
    }

    // The damping the knob gives at 50 Hz.
    const std::pair<float, double> at50[] { { 0.0f, 0.713 }, { 0.5f, 0.217 }, { 1.0f, 0.077 } };
    for (const auto& [clean, gain] : at50)
        EXPECT_NEAR (settledSineGain (*makeCleaner (clean), 50.0, fs), gain, 0.01 * gain) << clean;
}

TEST (BassCleaner, BlocksDCAndPassesTheHighsAtAFixedGain)
{
    for (const auto clean : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (clean);
        // Zero up to the rounding of the single-precision coefficients (below -50
        // dB).
        EXPECT_NEAR (settledDCGain (*makeCleaner (clean), fs, 2.0), 0.0, 3.0e-3);
        // At Nyquist the bilinear s goes to infinity and only the leading terms count, so the gain
        // is 3200 / 3300, about 0.970, whatever the pot's resistance.
        EXPECT_NEAR (settledNyquistGain (*makeCleaner (clean), fs), 3200.0 / R4, 1.0e-3);
    }

    auto proc = makeCleaner (0.5f);
    editQuantity (*proc, "R4", 6400.0f);
    EXPECT_NEAR (settledNyquistGain (*proc, fs), 0.5, 1.0e-3);
}

TEST (BassCleaner, NetlistEditsRoundTripsAndHostileValues)
{
    expectNetlistBehaviour<BassCleaner> ("C3", 2.2e-7f);
}

TEST (BassCleaner, AKnobMoveRampsTheResistanceOverFiftyMilliseconds)
{
    // Halfway through the 2400-sample ramp the coefficients lie between the two
    // settings'.
    auto proc = makeCleaner (0.0f);
    setParameter (*proc, "clean", 1.0f);
    juce::AudioBuffer<float> buffer (2, 1200);
    buffer.clear();
    proc->processAudio (buffer);
    const auto start = BassCleaner::designFilter ({}, 0.0f, (float) fs);
    const auto end = BassCleaner::designFilter ({}, 50000.0f, (float) fs);
    const auto& now = proc->getFilter (1);
    EXPECT_GT (now.a2, juce::jmin (start.a2, end.a2));
    EXPECT_LT (now.a2, juce::jmax (start.a2, end.a2));
    // The ramp is linear in Ohms, not in knob travel: halfway is 25000 Ohm, while a knob at 0.5
    // would give about 12013.
    EXPECT_NEAR (now.a2, BassCleaner::designFilter ({}, 25000.0f, (float) fs).a2, 1.0e-4f);

    proc->processAudio (buffer);
    EXPECT_FLOAT_EQ (proc->getFilter (0).a2, end.a2);
}
