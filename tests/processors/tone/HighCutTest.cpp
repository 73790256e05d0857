/*
 * Checks the high-cut filter against the first-order RC low-pass it models, and the conversion of
 * cutoffs stored by older versions. The response tests build a prepared processor and compare its
 * settled gain with the network's formula, or look at the designed coefficients directly. The
 * loading tests send a cutoff through XML from one processor to another under a chosen version,
 * since that version decides whether the stored value is rescaled.
 */
#include <gtest/gtest.h>

#include <thrum/presets/factory/FactoryPresetDesigns.h>
#include <thrum/processors/tone/HighCut.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
constexpr double fs = 48000.0;

/** The RC network's low-pass 1 / (tau s + 1), tau = 1 / (2 pi cutoff). */
double prototypeMagnitude (double cutoffHz, double freqHz)
{
    // The magnitude at s = j 2 pi f, where tau s shrinks to j f / cutoff. At the cutoff it is 1 /
    // sqrt (2); at four times the cutoff, 1 / sqrt (17) = 0.243.
    return 1.0 / std::sqrt (1.0 + juce::square (freqHz / cutoffHz));
}

std::unique_ptr<HighCut> makeHighCut (float cutoff, double rate = fs)
{
    auto proc = std::make_unique<HighCut>();
    setParameter (*proc, "cutoff", cutoff);
    proc->prepareProcessing (rate, 480);
    return proc;
}

float cutoffAfterLoading (float storedCutoff, const juce::String& versionAttribute)
{
    HighCut saved;
    setParameter (saved, "cutoff", storedCutoff);
    juce::XmlElement state ("state");
    // Without a version the attribute is left out altogether, as in a state that never recorded
    // one.
    if (versionAttribute.isNotEmpty())
        state.setAttribute ("state_plugin_version", versionAttribute);

    HighCut loaded;
    loaded.fromXML (saved.toXML().get(), ferrox::readStateVersion (state), false);
    return dynamic_cast<juce::AudioParameterFloat*> (loaded.getVTS().getParameter ("cutoff"))->get();
}
} // namespace

TEST (HighCut, Identity)
{
    HighCut proc;
    EXPECT_EQ (proc.getName(), "High Cut");
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffff8b3du);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xff0000ffu);
}

/** The pole is the network's, e^(-T / tau); DC passes at unity and the cutoff is the -3 dB point at every rate. */
TEST (HighCut, PoleOfTheNetworkAndMinusThreeDecibelsAtTheCutoff)
{
    EXPECT_NEAR (HighCut::resistanceForCutoff (5000.0f), 1683.1f, 0.1f);
    // A negative resistance is valid here and must not be clamped. Both figures fit 1 / (2 pi
    // cutoff * 10 nF) less a fixed 1500 ohms: 3183.1 - 1500 and 795.8 - 1500. The sign changes
    // near 10.6 kHz, so the 12 kHz case below depends on it as well.
    EXPECT_NEAR (HighCut::resistanceForCutoff (20000.0f), -704.2f, 0.1f);

    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto cutoff : { 1000.0f, 5000.0f, 12000.0f })
        {
            SCOPED_TRACE (juce::String (cutoff) + " Hz at " + juce::String (rate));
            const auto f = HighCut::designFilter (HighCut::resistanceForCutoff (cutoff), (float) rate);
            // The sign follows a denominator of 1 + a1 z^-1, whose pole lies at -a1: for 1 kHz at
            // 44.1 kHz, a1 is about -0.867.
            EXPECT_NEAR (f.a1, -std::exp (-juce::MathConstants<double>::twoPi * cutoff / rate), 1.0e-5);
            // The transfer function at z = 1, which is its gain at DC.
            EXPECT_NEAR ((f.b0 + f.b1) / (1.0 + f.a1), 1.0, 1.0e-5);

            // Each measurement gets its own processor, so neither starts from the other's filter
            // state.
            EXPECT_NEAR (juce::Decibels::gainToDecibels (settledSineGain (*makeHighCut (cutoff, rate), cutoff, rate)), -3.0103, 0.1);
            EXPECT_NEAR (settledDCGain (*makeHighCut (cutoff, rate), rate), 1.0, 1.0e-5);
        }
    }
}

/** The network's response up to near Nyquist, the same at 44.1 kHz as at a high rate. */
TEST (HighCut, SinesFollowTheNetworkAtEveryRate)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto cutoff : { 200.0f, 2000.0f, 8000.0f, 20000.0f })
        {
            auto proc = makeHighCut (cutoff, rate);
            for (const auto freq : { 100.0, 1000.0, 5000.0, 8000.0, 15000.0 })
            {
                SCOPED_TRACE (juce::String (cutoff) + " at " + juce::String (freq) + " Hz, " + juce::String (rate));
                const auto expected = prototypeMagnitude (cutoff, freq);
                // Dividing by the expected magnitude makes the tolerance relative. With a 200 Hz
                // cutoff the output at 15 kHz is about 37.5 dB down, and an absolute limit would
                // hardly test it.
                EXPECT_NEAR (juce::Decibels::gainToDecibels (settledSineGain (*proc, freq, rate) / expected), 0.0, 0.15);
            }
        }
    }
}

TEST (HighCut, OldStatesHaveTheirCutoffDividedByTwoPi)
{
    struct Case
    {
        float stored;
        const char* version;
        float loaded;
    };
    // The boundary lies between 1.0.1 and 1.0.2: up to the former the stored value is divided by 2
    // pi, from the latter on it is kept. 100 / (2 pi) = 15.9 Hz therefore comes back as the
    // range's minimum, 30 Hz.
    const Case cases[] {
        { 6283.19f, "1.0.1", 1000.0f },  { 6283.19f, "", 1000.0f }, // no version counts as 1.0.1
        { 6283.19f, "0.5.3", 1000.0f },  { 6283.19f, "1.0.2", 6283.19f },
        { 6283.19f, "1.2.2", 6283.19f }, { 100.0f, "1.0.1", 30.0f }, // below 188.5 Hz the result lies under the range
        { 20000.0f, "1.0.1", 3183.1f },  { 100.0f, "1.0.2", 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " from '" + c.version + "'");
        EXPECT_NEAR (cutoffAfterLoading (c.stored, c.version), c.loaded, 0.05f);
    }
}

TEST (HighCut, OldFactoryDesignsLoadTheCutoffTheyAreMeantToHave)
{
    // Designs of presets below 1.0.2 are stored through the inverse of the
    // mend, 2 pi times the frequency meant, and play at that frequency.
    int found = 0;
    for (const auto& design : FactoryPresetDesigns::getDesigns())
    {
        for (const auto& element : design.processors)
        {
            if (element.name != "High Cut")
                continue;
            SCOPED_TRACE (design.name);
            const auto version = design.getLoadVersion();
            // Later versions store the cutoff as meant, so they have no conversion to check and
            // are not counted.
            if (version > ferrox::Version (1, 0, 1))
                continue;
            ++found;

            HighCut saved;
            const auto stored = saved.storedFormForVersion (version, { element.settings.begin(), element.settings.end() });
            ASSERT_TRUE (stored.has_value());
            // 3000 * 2 pi = 18849.6 is what goes into the XML; loading under the old version
            // divides it back to 3000 Hz.
            EXPECT_NEAR (stored->at ("cutoff"), 3000.0f * juce::MathConstants<float>::twoPi, 0.1f);
            for (const auto& [id, value] : *stored)
                setParameter (saved, id, value);
            HighCut loaded;
            loaded.fromXML (saved.toXML().get(), version, false);
            const auto cutoff = dynamic_cast<juce::AudioParameterFloat*> (loaded.getVTS().getParameter ("cutoff"))->get();
            EXPECT_NEAR (cutoff, 3000.0f, 1.0f);
        }
    }
    // Without this count the test would pass even if no old design were found and the loop checked
    // nothing.
    EXPECT_EQ (found, 2) << "ZenDrive and Player 13";
}
