/*
 * Turns one knob into a pot resistance, smooths that resistance and derives from it the
 * coefficients of a second-order high-pass for up to two channels. Both filters get the same
 * coefficients but keep their own delay state. prepare has to run before any audio, since it sets
 * the rate, the ramp length and the first coefficients.
 */
#include "BassCleaner.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>

using namespace ferrox::processors;

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "clean", 0 }, "Clean", 0.5f);
    return params;
}

using Components = BassCleaner::Components;

netlist::CircuitQuantityList makeNetlist (Components& components)
{
    // The first number of each row repeats the default in Components and the next two bound it, so
    // a new default has to be entered in both places.
    static constexpr std::array<NetlistEntry<Components>, 3> entries { {
        { "R4", 3300.0f, 100.0f, 100000.0f, resistance, [] (Components& c, float v) { c.R4 = v; } },
        { "C3", 1.0e-6f, 1.0e-12f, 1.0e-3f, capacitance, [] (Components& c, float v) { c.C3 = v; } },
        { "C4", 4.7e-8f, 1.0e-12f, 1.0e-5f, capacitance, [] (Components& c, float v) { c.C4 = v; } },
    } };
    return makeCircuitNetlist (components, entries, BinaryData::bass_cleaner_schematic_svg, BinaryData::bass_cleaner_schematic_svgSize);
}

// The circuit's fixed gain constant: the highs pass at 3200 / R4.
constexpr float gainConstant = 3200.0f;
} // namespace

BassCleaner::BassCleaner (juce::UndoManager* undoManager)
    : BaseProcessor ("Bass Cleaner", createParameterLayout(), undoManager)
{
    cleanParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("clean"));
    jassert (cleanParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::dodgerblue.darker (0.4f);
    uiOptions.powerColour = juce::Colours::red.brighter (0.1f);
    uiOptions.description = "A filter to smooth and dampen bass frequencies.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (components));
}

float BassCleaner::cleanResistance (float clean) noexcept
{
    // An exponential taper: the knob's middle gives (3.162 - 1) / 9 * 50000, about 12 kOhm rather
    // than 25.
    return (std::pow (10.0f, clean) - 1.0f) / 9.0f * 50000.0f;
}

BassCleaner::Filter BassCleaner::designFilter (const Components& c, float R, float sampleRate) noexcept
{
    const auto K = 2.0f * sampleRate;
    const auto KSq = K * K;
    const auto X = c.C3 * c.C4 * R;
    const auto Csum = c.C3 + c.C4;
    const auto a1s = c.R4 * Csum + R * c.C3;

    // The bilinear transform multiplies the s-squared terms by KSq and the s terms by K; dividing
    // by d makes the leading denominator coefficient 1, as Filter::process assumes. The three b
    // terms add up to 0 for any R, which blocks DC. With R at 0, X vanishes and a first-order
    // high-pass remains.
    const auto d = c.R4 * X * KSq + a1s * K + 1.0f;
    Filter f;
    f.b0 = gainConstant * (X * KSq + Csum * K) / d;
    f.b1 = gainConstant * (-2.0f * X * KSq) / d;
    f.b2 = gainConstant * (X * KSq - Csum * K) / d;
    f.a1 = 2.0f * (1.0f - c.R4 * X * KSq) / d;
    f.a2 = (c.R4 * X * KSq - a1s * K + 1.0f) / d;
    return f;
}

void BassCleaner::updateCoefficients (float R) noexcept
{
    const auto design = designFilter (components, R, fs);
    // Copied field by field: assigning the whole design would also zero z1 and z2 and interrupt
    // the signal at each update.
    for (auto& f : filters)
    {
        f.a1 = design.a1;
        f.a2 = design.a2;
        f.b0 = design.b0;
        f.b1 = design.b1;
        f.b2 = design.b2;
    }
}

void BassCleaner::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    fs = (float) sampleRate;
    resistanceSmooth.reset ((int) (0.05 * sampleRate));
    resistanceSmooth.setCurrentAndTargetValue (cleanResistance (cleanParam->getCurrentValue()));

    updateCoefficients (resistanceSmooth.getTargetValue());
    for (auto& f : filters)
        f.z1 = f.z2 = 0.0f;
}

void BassCleaner::processAudio (juce::AudioBuffer<float>& buffer)
{
    // The graph hands at most two channels; there are only two filters.
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    resistanceSmooth.setTargetValue (cleanResistance (cleanParam->getCurrentValue()));
    if (!resistanceSmooth.isSmoothing())
    {
        // Recomputed even when the knob rests, because the netlist setters only store their values
        // and an edit reaches the filters here.
        updateCoefficients (resistanceSmooth.getTargetValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
                x[n] = filters[(size_t) ch].process (x[n]);
        }
        return;
    }

    // Both channels share one ramp, so samples form the outer loop; with channels outside, the
    // ramp would advance once per channel instead of once per sample.
    for (int n = 0; n < numSamples; ++n)
    {
        updateCoefficients (resistanceSmooth.getNextValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            x[n] = filters[(size_t) ch].process (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (BassCleaner);
