/*
 * Filters each channel sample by sample through its high-pass and low-pass ladders, then applies
 * the drive to the whole block. Six smoothers turn five knobs into per-sample values through the
 * mappings set in the constructor, and both channels share them. Ladder coefficients are set in
 * processAudio rather than in prepare, so a new sample rate takes effect with the next block. The
 * saturator comes after both ladders, outside their feedback loops, which stay linear.
 */
#include "LadderFilterProcessor.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

namespace
{
const juce::String filterModeTag = "FILTER_MODE";

ParameterList createParameterLayout()
{
    using ferrox::ParamUtils::createPercentParameter;

    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "HP_CUTOFF", 0 }, "HP CUT", 0.0f);
    createPercentParameter (params, juce::ParameterID { "HP_RESONANCE", 0 }, "HP RES", 0.0f);
    createPercentParameter (params, juce::ParameterID { "LP_RESONANCE", 0 }, "LP RES", 0.0f);
    createPercentParameter (params, juce::ParameterID { "LP_CUTOFF", 0 }, "LP CUT", 1.0f);
    createPercentParameter (params, juce::ParameterID { "DRIVE", 0 }, "DRIVE", 0.5f);
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { filterModeTag, 0 }, "FILTER MODE",
                                                                    juce::StringArray { "Normal", "Oscillating" }, 0));
    return params;
}
} // namespace

LadderFilterProcessor::LadderFilterProcessor (juce::UndoManager* undoManager)
    : BaseProcessor ("Ladder Filter", createParameterLayout(), undoManager)
{
    auto& vts = getVTS();
    driveParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("DRIVE"));
    hpCutoffParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("HP_CUTOFF"));
    hpResonanceParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("HP_RESONANCE"));
    lpCutoffParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("LP_CUTOFF"));
    lpResonanceParam = dynamic_cast<ferrox::FloatParameter*> (vts.getParameter ("LP_RESONANCE"));
    filterModeValue = vts.getRawParameterValue (filterModeTag);
    jassert (driveParam != nullptr && hpCutoffParam != nullptr && hpResonanceParam != nullptr);
    jassert (lpCutoffParam != nullptr && lpResonanceParam != nullptr && filterModeValue != nullptr);

    // The drive knob feeds two smoothers: this one maps it to -24 to +24 dB, while driveBlend has
    // no mapping and takes the knob value itself. At the default 0.5 the gain is 1 and the output
    // half saturated, half linear.
    driveGain.mapping = [] (float x) { return std::pow (10.0f, (48.0f * x - 24.0f) / 20.0f); };
    hpCutoff.mapping = lpCutoff.mapping = &cutoffToHz;
    // Reads the mode each time it is evaluated, so filterModeValue must be set before anything can
    // call this mapping.
    hpResonance.mapping = lpResonance.mapping = [this] (float x) { return resonanceToFeedback (x, isOscillating()); };

    driveGain.attachParameter (driveParam);
    driveBlend.attachParameter (driveParam);
    hpCutoff.attachParameter (hpCutoffParam);
    hpResonance.attachParameter (hpResonanceParam);
    lpCutoff.attachParameter (lpCutoffParam);
    lpResonance.attachParameter (lpResonanceParam);

    addPopupMenuParameter (filterModeTag);

    uiOptions.backgroundColour = juce::Colour (0xff426eb9);
    uiOptions.powerColour = juce::Colour (0xffd73340);
    uiOptions.description = "Resonant 4-pole ladder high-pass and low-pass,\n "
                            "capable of self-oscillation. With nonlinear drive.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

// The exponent of about 3 leaves most of the knob's travel to low feedback: 0.5 gives k of about
// 0.49. At full knob "Normal" yields about 3.53, "Oscillating" 4.
float LadderFilterProcessor::resonanceToFeedback (float x, bool oscillating) noexcept
{
    auto xd = (double) x;
    if (!oscillating && xd >= 0.96)
        xd = 0.96;
    return (float) (4.0 * std::pow (xd, 100.0 / 33.0));
}

// Every 0.1 of knob travel is one octave, so 0.6 gives 1280 Hz.
float LadderFilterProcessor::cutoffToHz (float x) noexcept
{
    return 640.0f * std::exp2 (10.0f * x - 5.0f);
}

// A rational curve using abs (x) for the odd powers, which keeps it odd. The denominator never
// falls below about 2.445, so it cannot divide by zero. An input of 1 gives about 0.762, and large
// inputs level off near 1.008.
float LadderFilterProcessor::saturate (float x) noexcept
{
    const auto a = std::abs (x);
    const auto x2 = x * x;
    return x * (2.4555075f + 2.4555075f * a + 0.89322984f * x2 + 0.82122666f * a * x2)
           / (2.4450665f + a * (1.0f + 0.8146427f * a) * (x2 + 2.4450665f));
}

//==============================================================================
void LadderFilterProcessor::Ladder::setCoefficients (double cutoffHz, double feedback, bool isHighpass) noexcept
{
    // The knob range reaches 20480 Hz; below a rate of about 41.8 kHz that lies
    // at or above Nyquist, where the pre-warped g turns invalid.
    const auto fc = juce::jmin (cutoffHz, maxCutoffRatio * sampleRate);
    const auto twoFs = 2.0 * sampleRate;
    // The two twoFs factors cancel, leaving tan (pi fc / fs).
    g = twoFs * std::tan (juce::MathConstants<double>::twoPi * fc / twoFs) / twoFs;
    k = feedback;
    G = isHighpass ? 1.0 / (1.0 + g) : g / (1.0 + g);
    G2 = G * G;
    G3 = G2 * G;
    G4 = G3 * G;
}

// Each stage yields (h - si) * G, so the fourth output is G4 times the ladder input plus S, the
// part owed to the stored states alone. Solving input = x - k * output for the ladder input closes
// the loop without a one-sample delay.
double LadderFilterProcessor::Ladder::processHighpass (double x) noexcept
{
    const auto S = -(G4 * s[0] + G3 * s[1] + G2 * s[2] + G * s[3]);
    auto h = (x - k * S) / (1.0 + k * G4);
    for (auto& si : s)
    {
        h = (h - si) * G;
        // Needs the stage output just computed, so it has to follow the line above.
        si += 2.0 * g * h;
    }
    // Feedback lowers the passband gain to 1 / (1 + k); this factor restores it to 1.
    return (1.0 + k) * h;
}

// The same solve as in processHighpass, but a low-pass stage yields G * l + si / (1 + g), hence
// the different weights in S and its common divisor.
double LadderFilterProcessor::Ladder::processLowpass (double x) noexcept
{
    const auto S = (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]) / (1.0 + g);
    auto l = (x - k * S) / (1.0 + k * G4);
    for (auto& si : s)
    {
        const auto v = (l - si) * G;
        // The stage output uses the old state; the next line then moves the state on by 2 v in
        // all.
        l = si + v;
        si = l + v;
    }
    return (1.0 + k) * l;
}

//==============================================================================
void LadderFilterProcessor::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto* smoother : { &driveGain, &driveBlend, &hpCutoff, &hpResonance, &lpCutoff, &lpResonance })
    {
        smoother->setRampLengthSeconds (0.05);
        smoother->prepare (sampleRate, samplesPerBlock);
    }

    for (auto* ladders : { &highpass, &lowpass })
    {
        for (auto& ladder : *ladders)
        {
            ladder.sampleRate = sampleRate;
            ladder.s = {};
        }
    }
}

void LadderFilterProcessor::processAudio (juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    // Advanced once per block before the channel loop; doing it per channel would run the ramps
    // twice as fast in stereo and give the channels different values.
    for (auto* smoother : { &driveGain, &driveBlend, &hpCutoff, &hpResonance, &lpCutoff, &lpResonance })
        smoother->process (numSamples);

    const auto hpRamping = hpCutoff.isRamping() || hpResonance.isRamping();
    const auto lpRamping = lpCutoff.isRamping() || lpResonance.isRamping();
    const auto* hpFc = hpCutoff.getBuffer();
    const auto* hpK = hpResonance.getBuffer();
    const auto* lpFc = lpCutoff.getBuffer();
    const auto* lpK = lpResonance.getBuffer();
    const auto* gain = driveGain.getBuffer();
    const auto* blend = driveBlend.getBuffer();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& hp = highpass[(size_t) ch];
        auto& lp = lowpass[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        // A ladder at rest needs its tangent and divisions once per block; during a ramp they are
        // redone for each sample. The two ladders decide this separately.
        if (!hpRamping)
            hp.setCoefficients (hpCutoff.getCurrentValue(), hpResonance.getCurrentValue(), true);
        if (!lpRamping)
            lp.setCoefficients (lpCutoff.getCurrentValue(), lpResonance.getCurrentValue(), false);

        for (int n = 0; n < numSamples; ++n)
        {
            if (hpRamping)
                hp.setCoefficients (hpFc[n], hpK[n], true);
            if (lpRamping)
                lp.setCoefficients (lpFc[n], lpK[n], false);

            x[n] = (float) lp.processLowpass (hp.processHighpass ((double) x[n]));
        }

        for (int n = 0; n < numSamples; ++n)
        {
            // The gain also scales the linear share and nothing compensates for it afterwards:
            // with the knob at 0 the output is purely linear, at about 0.063 of the ladders'
            // level.
            const auto driven = x[n] * gain[n];
            x[n] = blend[n] * saturate (driven) + (1.0f - blend[n]) * driven;
        }
    }
}

FERROX_PROCESSOR_FACTORY (LadderFilterProcessor);
