/*
 * Checks a first-order treble filter against the transfer function of its analogue circuit.
 * analogue gives the response from component values and boost, warpedMagnitude carries it to the
 * digital frequency axis, and the tests compare that with tones played through the processor or
 * with coefficients from designFilter. Much of the checking concerns the pole, which the design
 * has to keep inside the unit circle even where the analogue circuit's own pole is unstable.
 */
#include <gtest/gtest.h>

#include <thrum/processors/tone/TrebleBooster.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
constexpr double fs = 48000.0;

// Values in Farads and Ohms. Several tests change one value here and one in the processor or its
// Components, so the remaining defaults on both sides have to agree.
struct Circuit
{
    double C14 = 3.9e-9, R22 = 100000.0, R24 = 100000.0, R21 = 1800.0, R23 = 4700.0;
};

/** The circuit's analogue transfer function at s, written from the circuit's
 * conductances. */
std::complex<double> analogue (const Circuit& c, double boost, std::complex<double> s)
{
    const auto Ga = 1.0 / (c.R21 + (1.0 - boost) * 10000.0);
    const auto Gb = 1.0 / (c.R23 + boost * 10000.0);
    const auto G22 = 1.0 / c.R22, G24 = 1.0 / c.R24;
    // At s = 0 this is -R24 / R22. The pole lies at G24 (Ga + Gb) / (C14 (Gb - G24)), so its sign
    // is that of Gb - G24, which is positive at every boost when R24 is 100 k.
    return (c.C14 * (Ga + G22) * s + G22 * (Ga + Gb)) / (c.C14 * (Gb - G24) * s - G24 * (Ga + Gb));
}

/** The same mapped through the bilinear transform warped at 1 / (R22 C14). */
double warpedMagnitude (const Circuit& c, double boost, double freqHz)
{
    const auto wc = 1.0 / (c.R22 * c.C14);
    // With the defaults wc is 2564 rad/s, about 408 Hz, and K is about 95977 instead of 2 fs =
    // 96000. That small change makes the two responses meet exactly at wc.
    const auto K = wc / std::tan (wc / (2.0 * fs));
    return std::abs (analogue (c, boost, bilinearPoint (K, freqHz, fs)));
}

double digitalMagnitude (const TrebleBooster::Filter& f, double freqHz)
{
    // The negative angle makes this z^-1 on the unit circle, which is the form the coefficients
    // b0, b1 and a1 are written for.
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * freqHz / fs);
    return std::abs (((double) f.b0 + (double) f.b1 * z1) / (1.0 + (double) f.a1 * z1));
}

std::unique_ptr<TrebleBooster> makeBooster (float boost)
{
    auto proc = std::make_unique<TrebleBooster>();
    // The boost is set before preparing, so the measurements start with the filter already at it.
    setParameter (*proc, "boost", boost);
    proc->prepareProcessing (fs, 480);
    return proc;
}
} // namespace

TEST (TrebleBooster, Identity)
{
    TrebleBooster proc;
    EXPECT_EQ (proc.getName(), "Treble Booster");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Tone);
    EXPECT_EQ (proc.getUIOptions().backgroundColour, juce::Colours::cyan.darker (0.15f));
    EXPECT_EQ (proc.getUIOptions().powerColour, juce::Colours::red.darker (0.1f));

    juce::StringArray names;
    for (const auto& q : proc.getNetlist()->quantities)
        names.add (q.name);
    EXPECT_EQ (names, juce::StringArray ({ "R21", "R22", "R23", "R24", "C14" }));
    EXPECT_GT (proc.getNetlist()->schematicSVGSize, 0);
}

TEST (TrebleBooster, SinesFollowTheWarpedPrototype)
{
    for (const auto boost : { 0.0f, 0.25f, 0.6f, 1.0f })
    {
        auto proc = makeBooster (boost);
        for (const auto freq : { 100.0, 408.0, 2000.0, 8000.0, 16000.0 })
        {
            SCOPED_TRACE (juce::String (boost) + " at " + juce::String (freq) + " Hz");
            const auto expected = warpedMagnitude ({}, boost, freq);
            EXPECT_NEAR (settledSineGain (*proc, freq, fs), expected, 0.01 * expected);
        }
    }
}

TEST (TrebleBooster, InvertsAtDCAndMeetsTheNyquistMagnitudes)
{
    // The bilinear transform sends Nyquist to infinite s, where the magnitude is (Ga + G22) / (Gb
    // - G24). At boost 0 that is (1 / 11800 + 1 / 100000) / (1 / 4700 - 1 / 100000) = 0.467.
    const std::pair<float, double> nyquist[] { { 0.0f, 0.467 }, { 0.25f, 0.912 }, { 1.0f, 9.75 } };
    for (const auto& [boost, magnitude] : nyquist)
    {
        SCOPED_TRACE (boost);
        EXPECT_NEAR (settledDCGain (*makeBooster (boost), fs), -1.0, 1.0e-3);
        EXPECT_NEAR (settledNyquistGain (*makeBooster (boost), fs), magnitude, 0.005 * magnitude);
    }

    // The DC gain is -R24 / R22.
    auto proc = makeBooster (0.5f);
    editQuantity (*proc, "R24", 47000.0f);
    EXPECT_NEAR (settledDCGain (*proc, fs), -0.47, 1.0e-3);
}

TEST (TrebleBooster, MirroredAndUnmirroredFormsAreStableWithTheSameMagnitude)
{
    // Defaults: the analogue pole lies in the right half-plane, so the pole is
    // mirrored. A small R24 (below R23 + x R_treble) moves it to the left
    // half-plane: no mirroring.
    struct Case
    {
        double R24;
        bool mirrored;
    };
    for (const auto& [R24, mirrored] : { Case { 100000.0, true }, Case { 1000.0, false } })
    {
        for (const auto boost : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (juce::String (R24) + " Ohm, boost " + juce::String (boost));
            Circuit circuit;
            circuit.R24 = R24;
            TrebleBooster::Components components;
            components.G24 = (float) (1.0 / R24);

            const auto f = TrebleBooster::designFilter (components, boost, (float) fs);
            EXPECT_LT (std::abs (f.a1), 1.0f) << "the pole lies inside the unit circle";

            // The plain transform's pole, before any mirroring.
            const auto wc = 1.0 / (circuit.R22 * circuit.C14);
            const auto K = wc / std::tan (wc / (2.0 * fs));
            const auto Gb = 1.0 / (circuit.R23 + boost * 10000.0);
            const auto Ga = 1.0 / (circuit.R21 + (1.0 - boost) * 10000.0);
            const auto a1s = circuit.C14 * (Gb - 1.0 / R24), a0s = -(Ga + Gb) / R24;
            // With R24 at 100 k and boost 0 this is about 1.0816, outside the unit circle, and the
            // filter is expected to hold the reciprocal, 0.9246. Swapping a pole for its
            // reciprocal changes the magnitude only by a constant factor, which the gain can make
            // up, but it does change the phase.
            const auto plainPole = -(a0s - a1s * K) / (a1s * K + a0s);
            EXPECT_EQ (std::abs (plainPole) > 1.0, mirrored);
            EXPECT_NEAR (-f.a1, mirrored ? 1.0 / plainPole : plainPole, 1.0e-4);

            // Only magnitudes are compared, since mirroring gives up the analogue phase.
            for (const auto freq : { 50.0, 500.0, 5000.0, 20000.0 })
                EXPECT_NEAR (digitalMagnitude (f, freq), warpedMagnitude (circuit, boost, freq), 2.0e-3 * warpedMagnitude (circuit, boost, freq));
        }
    }

    // The unmirrored form plays as designed too.
    auto proc = makeBooster (0.5f);
    editQuantity (*proc, "R24", 1000.0f);
    Circuit circuit;
    circuit.R24 = 1000.0;
    EXPECT_NEAR (settledSineGain (*proc, 3000.0, fs), warpedMagnitude (circuit, 0.5, 3000.0), 0.01 * warpedMagnitude (circuit, 0.5, 3000.0));
}

TEST (TrebleBooster, ChangingR22MovesTheWarpingFrequency)
{
    // At the warping frequency the digital response equals the analogue one
    // exactly.
    for (const auto R22 : { 100000.0, 47000.0, 22000.0 })
    {
        SCOPED_TRACE (R22);
        auto proc = makeBooster (0.5f);
        editQuantity (*proc, "R22", (float) R22);
        Circuit circuit;
        circuit.R22 = R22;
        // The three resistors put the corner at about 408, 868 and 1855 Hz, and each is measured
        // at its own corner.
        const auto wc = 1.0 / (R22 * circuit.C14);
        const auto expected = std::abs (analogue (circuit, 0.5, { 0.0, wc }));
        EXPECT_NEAR (settledSineGain (*proc, wc / juce::MathConstants<double>::twoPi, fs), expected, 0.005 * expected);
    }
}

TEST (TrebleBooster, NetlistEditsRoundTripsAndHostileValues)
{
    expectNetlistBehaviour<TrebleBooster> ("C14", 10.0e-9f);
}

#if !JUCE_DEBUG
TEST (TrebleBooster, ChannelsPastTheSecondAreLeftAlone)
{
    // The graph hands at most two channels (debug builds assert); a wider buffer
    // never reaches past the two filters.
    auto proc = makeBooster (0.5f);
    juce::AudioBuffer<float> buffer (3, 480);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 480);
    proc->processAudio (buffer);
    // At DC the filter inverts, so a processed channel moves away from 0.5, while the third has to
    // keep its exact value.
    EXPECT_NE (buffer.getSample (0, 479), 0.5f);
    EXPECT_EQ (buffer.getSample (2, 479), 0.5f);
}
#endif

TEST (TrebleBooster, CornersBeyondNyquistKeepTheWarpingPointBelowIt)
{
    // The smallest R22 and C14 the netlist allows put the corner near 318 kHz.
    TrebleBooster::Components components;
    components.G22 = 1.0f / 10000.0f;
    components.C14 = 5.0e-11f;
    for (const auto rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        for (const auto boost : { 0.0f, 0.5f, 1.0f })
        {
            // At 44.1 kHz wc / (2 fs) is 2.0e6 / 88200 = 22.7, far past pi / 2, where the tangent
            // has changed sign several times. Matching at wc itself is impossible there, so the
            // design needs a lower matching point to give a finite, stable filter.
            const auto f = TrebleBooster::designFilter (components, boost, rate);
            EXPECT_TRUE (std::isfinite (f.b0) && std::isfinite (f.b1)) << rate;
            EXPECT_LT (std::abs (f.a1), 1.0f) << rate;
        }
    }

    auto proc = makeBooster (0.5f);
    editQuantity (*proc, "R22", 10000.0f);
    editQuantity (*proc, "C14", 5.0e-11f);
    EXPECT_NEAR (settledDCGain (*proc, fs), -10.0, 0.01) << "-R24 / R22 still";
}
