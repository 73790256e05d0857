#include "TubeScreamerTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "tone", 0 }, "Tone", 0.5f);
    return params;
}
} // namespace

TubeScreamerTone::TubeScreamerTone (juce::UndoManager* undoManager)
    : BaseProcessor ("TS-Tone", createParameterLayout(), undoManager)
{
    toneParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("tone"));
    jassert (toneParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFF2DBA2D);
    uiOptions.powerColour = juce::Colour (0xFFD5D5D5);
    uiOptions.description = "Virtual analog emulation of the Tube Screamer tone circuit.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::tone::TubeScreamerToneWDF::makeNetlist (circuits));
}

void TubeScreamerTone::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    for (auto& circuit : circuits)
        circuit.prepare ((float) sampleRate);

    // The parameter is not read here: the first block ramps from the smoothers' present value.
    for (auto& smoother : toneSmooth)
    {
        smoother.reset ((int) (0.02 * sampleRate));
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    }
}

void TubeScreamerTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto& smoother = toneSmooth[(size_t) ch];
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        smoother.setTargetValue (toneParam->getCurrentValue());
        if (! smoother.isSmoothing())
        {
            circuit.setTone (smoother.getTargetValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.process (x[n]);
            continue;
        }

        for (int n = 0; n < numSamples; ++n)
        {
            circuit.setTone (smoother.getNextValue());
            x[n] = circuit.process (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (TubeScreamerTone);
