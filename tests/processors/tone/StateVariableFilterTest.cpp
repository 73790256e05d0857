/*
 * Measures the SVF filter against an analogue prototype computed here, and checks that its blend
 * survives ramps, prepares and older saved states. The blend position runs from low-pass (0)
 * through band-pass (0.5) to high-pass (1), and "multi_mode" selects whether the continuous
 * position or the three-way "mode" sets it. Expected magnitudes use the filter's own blend gains,
 * so wrong gains show up in the table test for them, not in the response test. The loading tests
 * pass one instance's XML to a second one with a version, which decides whether "multi_mode" is
 * kept.
 */
#include <gtest/gtest.h>

#include <thrum/presets/factory/FactoryPresetDesigns.h>
#include <thrum/processors/tone/StateVariableFilter.h>

#include "ToneFilterTestSupport.h"

using namespace ferrox::test;
using namespace ferrox::test::tone;

namespace
{
constexpr double fs = 48000.0;

struct Outputs
{
    std::complex<double> lp, bp, hp;
};

/** The analogue state-variable outputs, mapped by the transform pre-warped at
 * the cutoff. */
Outputs prototype (double cutoffHz, double q, double freqHz)
{
    const auto pi = juce::MathConstants<double>::pi;
    // At the cutoff s = j and d = j / q, so the band-pass gives q, while low-pass and high-pass
    // give -jq and jq. They have equal size but opposite phase.
    const std::complex<double> s { 0.0, std::tan (pi * freqHz / fs) / std::tan (pi * cutoffHz / fs) };
    const auto d = s * s + s / q + 1.0;
    return { 1.0 / d, s / d, s * s / d };
}

double blendMagnitude (double cutoffHz, double q, float m, double freqHz)
{
    const auto out = prototype (cutoffHz, q, freqHz);
    const auto g = StateVariableFilter::blendGains (m);
    // The outputs are summed as complex values before the magnitude is taken, because their phases
    // differ. At the cutoff with m = 0.25 the result is q x sqrt (0.5 + 1) = 1.22 q, where adding
    // magnitudes would give 1.71 q.
    return std::abs ((double) g.lowpass * out.lp + (double) g.bandpass * out.bp + (double) g.highpass * out.hp);
}

bool multiModeAfterLoading (const juce::String& versionAttribute)
{
    StateVariableFilter saved;
    // The state is saved with multi-mode on, so a result of false can only come from the loading
    // step. An empty version string leaves the attribute out altogether.
    setParameter (saved, "multi_mode", 1.0f);
    juce::XmlElement state ("state");
    if (versionAttribute.isNotEmpty())
        state.setAttribute ("state_plugin_version", versionAttribute);

    StateVariableFilter loaded;
    loaded.fromXML (saved.toXML().get(), ferrox::readStateVersion (state), false);
    return loaded.getVTS().getRawParameterValue ("multi_mode")->load() > 0.5f;
}
} // namespace

TEST (StateVariableFilter, Identity)
{
    StateVariableFilter proc;
    EXPECT_EQ (proc.getName(), "SVF");
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xffffebcdu);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xffcc0000u);
    EXPECT_TRUE (proc.getVTS().getRawParameterValue ("multi_mode")->load() > 0.5f) << "new instances morph";
}

TEST (StateVariableFilter, BlendGains)
{
    struct Case
    {
        float m, lp, bp, hp;
    };
    const Case cases[] {
        { 0.0f, 1.0f, 0.0f, 0.0f },         { 0.25f, 0.70710677f, 1.0f, 0.0f }, { 0.5f, 0.0f, 1.41421356f, 0.0f },
        { 0.75f, 0.0f, 1.0f, 0.70710677f }, { 1.0f, 0.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto g = StateVariableFilter::blendGains (c.m);
        EXPECT_NEAR (g.lowpass, c.lp, 1.0e-6f) << c.m;
        EXPECT_NEAR (g.bandpass, c.bp, 1.0e-6f) << c.m;
        EXPECT_NEAR (g.highpass, c.hp, 1.0e-6f) << c.m;
    }
}

TEST (StateVariableFilter, ModesAndMorphsFollowThePrototype)
{
    struct Case
    {
        bool multiMode;
        float control; // mode index, or the continuous position
        float m;
    };
    // The mode index does not follow the blend position: index 1 is the high-pass end (m = 1) and
    // index 2 the band-pass middle (m = 0.5).
    const Case cases[] {
        { false, 0.0f, 0.0f }, { false, 1.0f, 1.0f }, { false, 2.0f, 0.5f }, { true, 0.25f, 0.25f }, { true, 0.75f, 0.75f }, { true, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        for (const auto& [cutoff, q] : { std::pair { 1000.0f, 0.7071f }, std::pair { 5000.0f, 3.0f } })
        {
            StateVariableFilter proc;
            setParameter (proc, "freq", cutoff);
            setParameter (proc, "q_value", q);
            setParameter (proc, "multi_mode", c.multiMode ? 1.0f : 0.0f);
            setParameter (proc, c.multiMode ? "multi_mode_type" : "mode", c.control);
            proc.prepareProcessing (fs, 480);
            for (const auto freq : { 200.0, 1000.0, 5000.0, 12000.0 })
            {
                SCOPED_TRACE (juce::String (c.m) + ", " + juce::String (cutoff) + " Hz Q " + juce::String (q) + " at " + juce::String (freq));
                const auto expected = blendMagnitude (cutoff, q, c.m, freq);
                // The fixed 1.0e-4 matters deep in the stop band: the 1000 Hz low-pass at 12000 Hz
                // has a gain of about 0.0043, of which 1 % would be only 0.00004.
                EXPECT_NEAR (settledSineGain (proc, freq, fs), expected, 0.01 * expected + 1.0e-4);
            }
        }
    }

    // Unity at DC for the low-pass, and at the cutoff for the band-pass of the
    // default Q.
    StateVariableFilter proc;
    setParameter (proc, "freq", 1000.0f);
    // Multi-mode and Q stay at their defaults. The band-pass gain sqrt (2) at the middle cancels
    // the default Q of 0.7071, which gives unity at the cutoff.
    setParameter (proc, "multi_mode_type", 0.5f);
    proc.prepareProcessing (fs, 480);
    EXPECT_NEAR (settledSineGain (proc, 1000.0, fs), 1.0, 1.0e-3);
}

TEST (StateVariableFilter, TheBlendStartsAtLowPassAndKeepsItsValueAcrossPrepares)
{
    StateVariableFilter proc;
    setParameter (proc, "multi_mode_type", 1.0f);
    proc.prepareProcessing (fs, 600);
    // Preparing does not jump to the target of 1: the first ramp starts at low-pass and advances
    // only as audio is processed.
    EXPECT_EQ (proc.getCurrentBlend(), 0.0f);

    juce::AudioBuffer<float> buffer (2, 600);
    buffer.clear();
    proc.processAudio (buffer);
    EXPECT_NEAR (proc.getCurrentBlend(), 0.5f, 1.0e-4f) << "half of the 1200-sample ramp";
    proc.processAudio (buffer);
    EXPECT_FLOAT_EQ (proc.getCurrentBlend(), 1.0f);

    proc.prepareProcessing (96000.0, 600);
    EXPECT_FLOAT_EQ (proc.getCurrentBlend(), 1.0f);

    // Toggling the source switches at once; the blend ramps from where it is.
    setParameter (proc, "multi_mode", 0.0f);
    EXPECT_EQ (proc.getBlendTarget(), 0.0f) << "\"mode\" is LPF";
}

TEST (StateVariableFilter, OldStatesLoadWithTheThreeWayMode)
{
    // The boundary lies between 1.0.1 and 1.0.2: older states lose multi-mode on loading, and a
    // state without a version counts as old.
    const std::pair<const char*, bool> cases[] { { "1.0.1", false }, { "", false }, { "0.5.3", false }, { "1.0.2", true }, { "1.2.0", true } };
    for (const auto& [version, multiMode] : cases)
        EXPECT_EQ (multiModeAfterLoading (version), multiMode) << "'" << version << "'";
}

TEST (StateVariableFilter, OldFactoryDesignsKeepTheirBlend)
{
    // The designs of presets below 1.0.2 hold the defaults: low-pass before the
    // mend (multi-mode at 0) and after it ("mode" LPF).
    int found = 0;
    for (const auto& design : FactoryPresetDesigns::getDesigns())
    {
        for (const auto& element : design.processors)
        {
            // A design whose graph carries no version is loaded as 1.0.1, the last one on the old
            // side of the boundary.
            const auto version = design.graphCarriesVersion ? ferrox::Version (design.version) : ferrox::Version (1, 0, 1);
            if (element.name != "SVF" || version > ferrox::Version (1, 0, 1))
                continue;
            SCOPED_TRACE (design.name);
            ++found;

            StateVariableFilter saved;
            for (const auto& [id, value] : element.settings)
                setParameter (saved, id, value);
            StateVariableFilter loaded;
            loaded.fromXML (saved.toXML().get(), version, false);
            // Only the blend targets are compared, since loading turns "multi_mode" off and the
            // position then comes from "mode".
            EXPECT_EQ (loaded.getBlendTarget(), saved.getBlendTarget());
        }
    }
    // Without this count the test would pass with nothing checked if no design matched the filter
    // above.
    EXPECT_EQ (found, 2) << "King Of Tone and Player 08";
}
