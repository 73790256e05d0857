/*
 * Runs a block through a passive tone-stack circuit, one circuit per channel, then applies a fixed
 * gain. The two knob parameters reach the circuits through smoothers, which advance once per block
 * before the channel loop, so both channels follow the same ramp. Channels beyond the second pass
 * through unchanged.
 */
#include "KiwiBassTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/SmoothedControls.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "bass", 0 }, "Bass", 0.0f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "treble", 0 }, "Treble", 0.0f);
    return params;
}
} // namespace

KiwiBassTone::KiwiBassTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Devi Vezo Zivu", createParameterLayout(), undoManager)
{
    // The ids must match those in createParameterLayout, which tie each smoother to its parameter.
    ferrox::processors::attachSmoothers (getVTS(), { { &bass, "bass" }, { &treble, "treble" } }, 0.05);

    uiOptions.backgroundColour = juce::Colour (0xffd4d400);
    uiOptions.powerColour = juce::Colour (0xff21ffff);
    uiOptions.description = "Virtual analog emulation of the tone stage from the Jansen Bassman 50.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void KiwiBassTone::prepare (double sampleRate, int samplesPerBlock)
{
    // Also clears the capacitor states, so no earlier signal rings on.
    for (auto& circuit : circuits)
        circuit.prepare ((float) sampleRate);

    bass.prepare (sampleRate, samplesPerBlock);
    treble.prepare (sampleRate, samplesPerBlock);
}

void KiwiBassTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    bass.process (numSamples);
    treble.process (numSamples);
    const auto ramping = bass.isRamping() || treble.isRamping();

    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        // setControls recomputes the junction on every call, so settled knobs cost one call per
        // channel and block.
        if (! ramping)
        {
            circuit.setControls (bass.getCurrentValue(), treble.getCurrentValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.processSample (x[n]);
            continue;
        }

        // Each step holds the knob values of its first sample: 40 samples run as 16, 16 and 8, the
        // inner bound keeping the last step inside the block.
        for (int start = 0; start < numSamples; start += controlInterval)
        {
            circuit.setControls (bass.getBuffer()[start], treble.getBuffer()[start]);
            for (int n = start; n < juce::jmin (numSamples, start + controlInterval); ++n)
                x[n] = circuit.processSample (x[n]);
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), outputGain, numSamples);
}

FERROX_PROCESSOR_FACTORY (KiwiBassTone);
