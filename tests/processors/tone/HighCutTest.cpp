#include <gtest/gtest.h>

#include <thrum/presets/factory/FactoryPresetDesigns.h>
#include <thrum/processors/tone/HighCut.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
constexpr double fs = 48000.0;

/** The RC prototype 1 / (tau s + 1) through the bilinear transform with K = x /
 * tanh (x / 2 fs), x the corner in Hz. */
double prototypeMagnitude (double cutoffHz, double freqHz)
{
    const auto tau = 1.0 / (2.0 * juce::MathConstants<double>::pi * cutoffHz);
    const auto x = 1.0 / (2.0 * juce::MathConstants<double>::pi * tau);
    const auto K = x / std::tanh (x / (2.0 * fs));
    return std::abs (1.0 / (tau * bilinearPoint (K, freqHz, fs) + 1.0));
}

std::unique_ptr<HighCut> makeHighCut (float cutoff)
{
    auto proc = std::make_unique<HighCut>();
    setParameter (*proc, "cutoff", cutoff);
    proc->prepareProcessing (fs, 480);
    return proc;
}

float cutoffAfterLoading (float storedCutoff, const juce::String& versionAttribute)
{
    HighCut saved;
    setParameter (saved, "cutoff", storedCutoff);
    juce::XmlElement state ("state");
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

TEST (HighCut, CoefficientsAndMinusThreeDecibelPoints)
{
    EXPECT_NEAR (HighCut::resistanceForCutoff (5000.0f), 1683.1f, 0.1f);
    EXPECT_NEAR (HighCut::resistanceForCutoff (20000.0f), -704.2f, 0.1f);
    const auto f = HighCut::designFilter (HighCut::resistanceForCutoff (5000.0f), (float) fs);
    EXPECT_NEAR (f.b0, 0.24639f, 1.0e-5f);
    EXPECT_NEAR (f.a1, -0.50721f, 1.0e-5f);

    const std::pair<float, double> minus3dB[] { { 5000.0f, 4828.0 }, { 20000.0f, 13927.0 }, { 1000.0f, 998.5 } };
    for (const auto& [cutoff, point] : minus3dB)
    {
        SCOPED_TRACE (cutoff);
        EXPECT_NEAR (settledSineGain (*makeHighCut (cutoff), point, fs), std::sqrt (0.5), 2.0e-3);
        EXPECT_NEAR (settledDCGain (*makeHighCut (cutoff), fs), 1.0, 1.0e-5);
    }
}

TEST (HighCut, SinesFollowThePrototype)
{
    for (const auto cutoff : { 200.0f, 2000.0f, 8000.0f, 20000.0f })
    {
        auto proc = makeHighCut (cutoff);
        for (const auto freq : { 100.0, 1000.0, 5000.0, 15000.0 })
        {
            SCOPED_TRACE (juce::String (cutoff) + " at " + juce::String (freq) + " Hz");
            const auto expected = prototypeMagnitude (cutoff, freq);
            EXPECT_NEAR (settledSineGain (*proc, freq, fs), expected, 0.01 * expected);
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
            if (version > ferrox::Version (1, 0, 1))
                continue;
            ++found;

            HighCut saved;
            const auto stored = saved.storedFormForVersion (version, { element.settings.begin(), element.settings.end() });
            ASSERT_TRUE (stored.has_value());
            EXPECT_NEAR (stored->at ("cutoff"), 3000.0f * juce::MathConstants<float>::twoPi, 0.1f);
            for (const auto& [id, value] : *stored)
                setParameter (saved, id, value);
            HighCut loaded;
            loaded.fromXML (saved.toXML().get(), version, false);
            const auto cutoff = dynamic_cast<juce::AudioParameterFloat*> (loaded.getVTS().getParameter ("cutoff"))->get();
            EXPECT_NEAR (cutoff, 3000.0f, 1.0f);
        }
    }
    EXPECT_EQ (found, 2) << "ZenDrive and Player 13";
}
