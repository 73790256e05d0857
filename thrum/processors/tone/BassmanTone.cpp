/*
 * Filters each of the first two channels through its own wave-digital circuit, whose pots follow
 * three knobs. The knobs pass through currentPositions in both prepare and processAudio: prepare
 * jumps to the result, while a block only sets it as a target and lets the circuit ramp there.
 * Each circuit holds its own ramps and capacitor states, so the channels can be processed one
 * after the other.
 */
#include "BassmanTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>

using ferrox::tone::BassmanToneStack;
using namespace ferrox::processors;

namespace {
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 1.0f);
    // Only the displayed name is "Tilt"; the constructor looks the parameter up as "mid".
    createPercentParameter (params, juce::ParameterID { "mid", 0 }, "Tilt", 0.0f);
    createPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.0f);
    return params;
}

netlist::CircuitQuantityList makeNetlist (std::array<BassmanToneStack, 2>& circuits)
{
    using Entry = NetlistEntry<BassmanToneStack>;
    // Each setter edits a single circuit, which is why the array of both channels is handed over
    // below. The first numbers repeat the initial values in BassmanToneStack.
    static constexpr std::array<Entry, 4> entries { {
        { "R4", 56000.0f, 1000.0f, 2.0e6f, resistance, [] (BassmanToneStack& c, float v) { c.R4.setResistance (v); } },
        { "C1", 2.5e-10f, 1.0e-12f, 0.001f, capacitance, [] (BassmanToneStack& c, float v) { c.C1.setCapacitance (v); } },
        { "C2", 2.0e-8f, 1.0e-12f, 0.001f, capacitance, [] (BassmanToneStack& c, float v) { c.C2.setCapacitance (v); } },
        { "C3", 2.0e-8f, 1.0e-12f, 0.001f, capacitance, [] (BassmanToneStack& c, float v) { c.C3.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::bassman_tone_schematic_svg, BinaryData::bassman_tone_schematic_svgSize);
}
} // namespace

BassmanTone::BassmanTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Bassman Tone", createParameterLayout(), undoManager)
{
    bassParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("bass"));
    midParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("mid"));
    trebleParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("treble"));
    jassert (bassParam != nullptr && midParam != nullptr && trebleParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::forestgreen;
    uiOptions.powerColour = juce::Colours::yellow.brighter (0.4f);
    uiOptions.description = "Virtual analog emulation of the Fender Bassman tone stack.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (circuits));
}

BassmanTone::~BassmanTone() = default;

BassmanToneStack::Positions BassmanTone::currentPositions() const noexcept
{
    // The order is treble, bass, mid; all three are floats, so a swap would still compile. Bass
    // and mid run backwards: the default knobs (treble 0, bass 1, mid 0) give about 0.00001, 0 and
    // 0.999, which leaves R_bass near 0 Ohm and R_mid_2 near 95.9 kOhm.
    return BassmanToneStack::mapKnobs (trebleParam->getCurrentValue(), bassParam->getCurrentValue(), midParam->getCurrentValue());
}

void BassmanTone::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    const auto positions = currentPositions();
    for (auto& circuit : circuits)
        circuit.prepare ((float) sampleRate, positions);
}

void BassmanTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto positions = currentPositions();
    const auto numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        circuit.setTargets (positions);

        if (! circuit.isRamping())
        {
            // With the ramps at rest the smoothers just return their targets, so one update serves
            // the whole block.
            circuit.setParams();
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.processSample (x[n]);
            continue;
        }

        // Each setParams call moves the ramps by one sample, so it belongs inside this loop. A
        // ramp lasts 240 samples at 48 kHz; if it ends within the block, the remaining samples use
        // the target.
        for (int n = 0; n < numSamples; ++n)
        {
            circuit.setParams();
            x[n] = circuit.processSample (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (BassmanTone);
