/*
 * Filters up to two channels, each through its own second-order section, with coefficients solved
 * in closed form from a resistor and capacitor network. prepare sets the rate, snaps the smoothers
 * to the knobs and clears the filter memory, so it has to run before processAudio. processAudio
 * passes the knob targets to the smoothers, calls design once per block, or once per sample while
 * a knob ramps, then filters in place and applies a fixed gain. The component table belongs to the
 * instance, and the netlist built in the constructor edits its last row, so an edit to a selected
 * "Custom" set takes effect at the next design call.
 */
#include "BigMuffTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/CircuitNetlist.h>

#include <BinaryData.h>

namespace ferrox::tone
{
// Solves both branches as one network, because each loads the other through R_tone. The s terms at
// the two ends of the tone control are equal, so b1s does not depend on tone. Two limits help to
// check a change: the gain is b0s / a0s at DC and exactly tone at Nyquist. With R1 = 39000, R2 =
// 22000, RT = 100000 and tone = 0.5, the DC gain is 72000 / 161000, about 0.45.
MuffToneCoefficients designMuffToneStack (const MuffToneComponents& c, float tone, float mids, float fs) noexcept
{
    // R5 = 7700 and R_mids = 28600 give 22000 ohms at mids = 0.5. R5 keeps the sum above zero at
    // mids = 0, which the division in fa needs.
    const auto R2 = c.R5 + mids * c.R_mids;
    const auto R1 = c.R8;
    const auto RT = c.R_tone;
    const auto C1 = c.C8;
    const auto C2 = c.C9;

    const auto b2s = tone * RT * R1 * R2 * C1 * C2;
    const auto b1s = (RT + R1) * R2 * C2;
    const auto b0s = R2 + (1.0f - tone) * RT;
    const auto a2s = RT * R1 * R2 * C1 * C2;
    const auto a1s = (R2 + RT) * R1 * C1 + (RT + R1) * R2 * C2;
    const auto a0s = R1 + R2 + RT;

    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    // With R2 = 22000 and C2 = 4e-9, fa is about 1809 Hz; with R1 = 39000 and C1 = 1e-8, fb is
    // about 408 Hz. Their geometric mean, which sets w0, is about 859 Hz.
    const auto fa = 1.0f / (twoPi * R2 * C2);
    const auto fb = 1.0f / (twoPi * R1 * C1);
    const auto w0 = twoPi * std::sqrt (fa * fb);
    // Makes the digital and analogue responses agree exactly at w0. For 859 Hz at 48 kHz, K is
    // about 95900, just under the 2 * fs = 96000 of an unwarped transform.
    const auto K = w0 / std::tan (w0 / (2.0f * fs));
    const auto KSq = K * K;

    // Every coefficient is divided by A0 because processSample has no a0 term and takes it as 1.
    const auto A0 = a2s * KSq + a1s * K + a0s;
    return { (b2s * KSq + b1s * K + b0s) / A0,
             2.0f * (b0s - b2s * KSq) / A0,
             (b2s * KSq - b1s * K + b0s) / A0,
             2.0f * (a0s - a2s * KSq) / A0,
             (a2s * KSq - a1s * K + a0s) / A0 };
}
} // namespace ferrox::tone

using ferrox::tone::MuffToneComponents;

// The numbers follow the field order of MuffToneComponents: R8, C8, C9, R5, R_mids, R_tone. The
// row number is also the "Type" choice index, so reordering rows changes what a stored choice
// selects, and "Custom" has to stay at customIndex.
const std::array<MuffToneComponents, BigMuffTone::numTypes> BigMuffTone::defaultComponents { {
    { "Triangle", 22000.0f, 1e-8f, 4e-9f, 7700.0f, 28600.0f, 100000.0f },
    { "Ram's Head '73", 33000.0f, 1e-8f, 4e-9f, 11550.0f, 42900.0f, 100000.0f },
    { "Ram's Head '75", 39000.0f, 1e-8f, 4e-9f, 7700.0f, 28600.0f, 100000.0f },
    { "Russian", 20000.0f, 1e-8f, 3.9e-9f, 7700.0f, 28600.0f, 100000.0f },
    { "Hoof Fuzz", 39000.0f, 6.8e-9f, 6.8e-9f, 2200.0f, 25000.0f, 100000.0f },
    { "AMZ v1", 39000.0f, 1e-8f, 1.2e-8f, 3300.0f, 25000.0f, 100000.0f },
    { "AMZ v2", 470000.0f, 1.5e-9f, 1.5e-8f, 3300.0f, 25000.0f, 250000.0f },
    { "Supercollider", 20000.0f, 1e-8f, 3.9e-9f, 10000.0f, 25000.0f, 100000.0f },
    { "Flat Mids", 39000.0f, 1e-8f, 1e-8f, 7700.0f, 28600.0f, 100000.0f },
    { "Bump Mids", 39000.0f, 5.6e-9f, 1e-8f, 7700.0f, 28600.0f, 100000.0f },
    { "Custom", 39000.0f, 1e-8f, 4e-9f, 7700.0f, 28600.0f, 100000.0f },
} };

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "tone", 0 }, "Tone", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "mids", 0 }, "Mids", 0.5f);

    juce::StringArray typeNames;
    for (const auto& set : BigMuffTone::defaultComponents)
        typeNames.add (set.name);
    // Index 2 is "Ram's Head '75", whose values equal those of the initial "Custom" row, so moving
    // to an unedited "Custom" leaves the response as it was.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "type", 0 }, "Type", typeNames, 2));
    return params;
}

netlist::CircuitQuantityList makeNetlist (MuffToneComponents& custom)
{
    using namespace ferrox::processors;
    using Entry = NetlistEntry<MuffToneComponents>;
    // The first number of each entry repeats the initial "Custom" row of defaultComponents; change
    // the two together.
    static constexpr std::array<Entry, 6> entries { {
        { "R5", 7700.0f, 100.0f, 2.0e6f, resistance, [] (MuffToneComponents& c, float v) { c.R5 = v; } },
        { "R_mids", 28600.0f, 100.0f, 2.0e6f, resistance, [] (MuffToneComponents& c, float v) { c.R_mids = v; } },
        { "R8", 39000.0f, 100.0f, 2.0e6f, resistance, [] (MuffToneComponents& c, float v) { c.R8 = v; } },
        { "R_tone", 100000.0f, 100.0f, 2.0e6f, resistance, [] (MuffToneComponents& c, float v) { c.R_tone = v; } },
        { "C8", 1e-8f, 2.5e-11f, 0.001f, capacitance, [] (MuffToneComponents& c, float v) { c.C8 = v; } },
        { "C9", 4e-9f, 2.5e-11f, 0.001f, capacitance, [] (MuffToneComponents& c, float v) { c.C9 = v; } },
    } };
    auto list = makeCircuitNetlist (custom, entries, BinaryData::muff_tone_schematic_svg, BinaryData::muff_tone_schematic_svgSize);
    list.extraNote = "To activate the netlist circuit quantities, choose the \"Custom\" option for the \"Type\" parameter.";
    return list;
}
} // namespace

BigMuffTone::BigMuffTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Muff Tone", createParameterLayout(), undoManager)
{
    toneParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("tone"));
    midsParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("mids"));
    typeParam = getVTS().getRawParameterValue ("type");
    jassert (toneParam != nullptr && midsParam != nullptr && typeParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::darkred.brighter (0.3f);
    uiOptions.powerColour = juce::Colours::lime.darker (0.1f);
    uiOptions.description = "Emulation of the tone stage from various Big Muff-style pedals.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (components[customIndex]));
}

BigMuffTone::~BigMuffTone() = default;

// Both sections receive the same coefficients, and only their s1 and s2 differ. "Type" is read
// here without smoothing and the filter memory is kept, so a new type applies in one step.
void BigMuffTone::design (float tone, float mids) noexcept
{
    const auto index = juce::jlimit (0, numTypes - 1, (int) typeParam->load());
    const auto coefficients = ferrox::tone::designMuffToneStack (components[(size_t) index], tone, mids, fs);
    for (auto& section : sections)
        section.c = coefficients;
}

void BigMuffTone::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    fs = (float) sampleRate;
    // 10 ms, or 480 samples at 48 kHz.
    const auto rampSamples = (int) std::floor (0.01 * sampleRate);
    toneSmooth.reset (rampSamples);
    midsSmooth.reset (rampSamples);
    toneSmooth.setCurrentAndTargetValue (toneParam->getCurrentValue());
    midsSmooth.setCurrentAndTargetValue (midsParam->getCurrentValue());
    // Needs fs and both smoother targets, so it comes after them.
    design (toneSmooth.getTargetValue(), midsSmooth.getTargetValue());
    for (auto& section : sections)
        section.s1 = section.s2 = 0.0f;
}

void BigMuffTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    toneSmooth.setTargetValue (toneParam->getCurrentValue());
    midsSmooth.setTargetValue (midsParam->getCurrentValue());

    // With settled knobs one design per block is enough, and it still picks up a changed type or
    // netlist value.
    if (! toneSmooth.isSmoothing() && ! midsSmooth.isSmoothing())
    {
        design (toneSmooth.getTargetValue(), midsSmooth.getTargetValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            auto& section = sections[(size_t) ch];
            for (int n = 0; n < numSamples; ++n)
                x[n] = section.processSample (x[n]);
        }
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            // Each smoother advances once per sample frame, outside the channel loop. Advancing it
            // per channel would shorten the ramp in stereo and give the two channels different
            // coefficients.
            design (toneSmooth.getNextValue(), midsSmooth.getNextValue());
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* x = buffer.getWritePointer (ch);
                x[n] = sections[(size_t) ch].processSample (x[n]);
            }
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.applyGain (ch, 0, numSamples, outputGain);
}

FERROX_PROCESSOR_FACTORY (BigMuffTone);
