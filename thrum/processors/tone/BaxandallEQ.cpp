/*
 * Runs each of the first two channels through its own passive tone circuit and then makes up the
 * level lost in it. Unlike the circuit's components, the knob ramps live in the processor, one
 * pair per channel, and their values are passed to the circuit through setParams. prepare only
 * sets the rate, clears the circuit and places the ramps; the pots themselves are set in
 * processAudio, before the first sample is computed.
 */
#include "BaxandallEQ.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>

using ferrox::tone::BaxandallWDF;
using namespace ferrox::processors;

namespace {
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 0.5f);
    createPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.5f);
    return params;
}

netlist::CircuitQuantityList makeNetlist (std::array<BaxandallWDF, 2>& circuits)
{
    using Entry = NetlistEntry<BaxandallWDF>;
    // Cb, Cc, Cd and Ce sit in elements that combine a resistor with a capacitor. Their setters
    // change the capacitance alone, because the resistance of those elements belongs to the pots
    // and is written by setParams.
    static constexpr std::array<Entry, 11> entries { {
        { "Ra", 10000.0f, 100.0f, 2.0e6f, resistance, [] (BaxandallWDF& c, float v) { c.Ra.setResistance (v); } },
        { "Rb", 1000.0f, 100.0f, 2.0e6f, resistance, [] (BaxandallWDF& c, float v) { c.Rb.setResistance (v); } },
        { "Rc", 10000.0f, 100.0f, 2.0e6f, resistance, [] (BaxandallWDF& c, float v) { c.Rc.setResistance (v); } },
        // Rd and Re sit across the treble pot's parts: they take effect at the
        // next setParams.
        { "Rd", 10000.0f, 100.0f, 2.0e6f, resistance, [] (BaxandallWDF& c, float v) { c.Rd = v; } },
        { "Re", 1000.0f, 100.0f, 2.0e6f, resistance, [] (BaxandallWDF& c, float v) { c.Re = v; } },
        { "RL", 1.0e6f, 100.0f, 2.0e6f, resistance, [] (BaxandallWDF& c, float v) { c.RL.setResistance (v); } },
        { "Ca", 1.0e-6f, 1.0e-10f, 0.1f, capacitance, [] (BaxandallWDF& c, float v) { c.Ca.setCapacitance (v); } },
        { "Cb", 2.2e-8f, 1.0e-12f, 0.1f, capacitance, [] (BaxandallWDF& c, float v) { c.bassA.setCapacitance (v); } },
        { "Cc", 2.2e-7f, 1.0e-12f, 0.1f, capacitance, [] (BaxandallWDF& c, float v) { c.bassB.setCapacitance (v); } },
        { "Cd", 6.4e-9f, 1.0e-12f, 0.1f, capacitance, [] (BaxandallWDF& c, float v) { c.trebleA.setCapacitance (v); } },
        { "Ce", 6.4e-8f, 1.0e-12f, 0.1f, capacitance, [] (BaxandallWDF& c, float v) { c.trebleB.setCapacitance (v); } },
    } };
    return makeCircuitNetlist (circuits, entries, BinaryData::baxandall_eq_schematic_svg, BinaryData::baxandall_eq_schematic_svgSize);
}
} // namespace

BaxandallEQ::BaxandallEQ (juce::UndoManager* undoManager)
    : BaseProcessor ("Baxandall EQ", createParameterLayout(), undoManager)
{
    bassParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("bass"));
    trebleParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("treble"));
    jassert (bassParam != nullptr && trebleParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::seagreen;
    uiOptions.powerColour = juce::Colours::cyan.brighter (0.1f);
    uiOptions.description = "An EQ filter based on Baxandall EQ circuit.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (circuits));
}

BaxandallEQ::~BaxandallEQ() = default;

void BaxandallEQ::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    // The length is in samples, 2400 at 48 kHz, so it has to be worked out again for each new
    // rate.
    const auto rampSamples = (int) std::floor (rampSeconds * sampleRate);
    for (size_t ch = 0; ch < circuits.size(); ++ch)
    {
        circuits[ch].prepare ((float) sampleRate);

        // The knobs reach the circuit at the first block.
        bassSmooth[ch].reset (rampSamples);
        trebleSmooth[ch].reset (rampSamples);
        // Current value and target are set together so that playback starts at the knob's position
        // instead of gliding to it. The default knob of 0.5 maps to 1 - 0.099, about 0.90; knobs
        // below roughly 0.25 all end at the 0.99 limit.
        bassSmooth[ch].setCurrentAndTargetValue (mapKnob (bassParam->getCurrentValue()));
        trebleSmooth[ch].setCurrentAndTargetValue (mapKnob (trebleParam->getCurrentValue()));
    }
}

void BaxandallEQ::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto bass = mapKnob (bassParam->getCurrentValue());
    const auto treble = mapKnob (trebleParam->getCurrentValue());

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto& bassRamp = bassSmooth[(size_t) ch];
        auto& trebleRamp = trebleSmooth[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        // The targets have to be set before isRamping is asked, or a knob change would go
        // unnoticed by the choice below.
        bassRamp.setTargetValue (bass);
        trebleRamp.setTargetValue (treble);

        if (! isRamping (ch))
        {
            // Needed in each block even with both knobs at rest: this is where edited Rd and Re
            // values are combined with the treble pot. At a treble position of 0.90, the upper
            // part of 90 kOhm across an Rd of 10 kOhm gives 9 kOhm.
            circuit.setParams (bassRamp.getTargetValue(), trebleRamp.getTargetValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.processSample (x[n]);
            continue;
        }

        // One moving knob is enough to come here; the other smoother then keeps returning its
        // target. Since the channels run one after the other, each needs its own pair of ramps: a
        // shared pair would already have advanced when the second channel starts.
        for (int n = 0; n < numSamples; ++n)
        {
            const auto t = trebleRamp.getNextValue();
            const auto b = bassRamp.getNextValue();
            circuit.setParams (b, t);
            x[n] = circuit.processSample (x[n]);
        }
    }

    // Applied once, after the channel loop; the continue above only moves on to the next channel,
    // so resting and ramping channels both get the gain.
    buffer.applyGain (outputGain);
}

FERROX_PROCESSOR_FACTORY (BaxandallEQ);
