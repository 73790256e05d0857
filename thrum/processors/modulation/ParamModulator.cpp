/*
 * Publishes a single parameter value as a smoothed modulation signal. In each processed block,
 * processAudio picks one of two value parameters by the mode switch, runs it through the shared
 * smoother and copies the result into a buffer whose address goes into output slot 0. The host has
 * to call prepare first, since it sizes both the smoother and that buffer.
 */
#include "ParamModulator.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/ControlSlider.h>

namespace
{
// The constructor looks these ids up as strings and casts to the concrete type, so an id or type
// changed here has to change there too.
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "unipolar_mod", 0 }, "Modulation", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "bipolar_mod", 0 }, "Modulation +/-", 0.0f);
    createBoolParameter (params, "bipolar_mode", "Bipolar", true);
    return params;
}
} // namespace

ParamModulator::ParamModulator (juce::UndoManager* undoManager)
    : BaseProcessor ("Param Modulator", createParameterLayout(), PortTypeList::none(), PortTypeList { PortType::Modulation }, undoManager)
{
    auto& tree = getVTS();
    unipolarParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("unipolar_mod"));
    bipolarParam = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter ("bipolar_mod"));
    bipolarModeParam = dynamic_cast<ferrox::BoolParameter*> (tree.getParameter ("bipolar_mode"));
    jassert (unipolarParam != nullptr && bipolarParam != nullptr && bipolarModeParam != nullptr);

    addPopupMenuParameter ("bipolar_mode");

    // Yellow-green darkened by 0.1, red brightened by 0.05.
    uiOptions.backgroundColour = juce::Colour { 0xFF8CBA2D };
    uiOptions.powerColour = juce::Colour { 0xFFFF0C0C };
    uiOptions.description = "Module that uses a parameter as a modulation source.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

bool ParamModulator::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<ControlSlider> (getVTS(), hostContextProvider, "unipolar_mod", "bipolar_mod", "bipolar_mode"));
    return false;
}

void ParamModulator::prepare (double sampleRate, int samplesPerBlock)
{
    // Without a source the smoother keeps its value: only the first block
    // after construction ramps, up from 0.
    value.setRampLengthSeconds ((double) 0.01f);
    value.prepare (sampleRate, samplesPerBlock);
    output.prepare (samplesPerBlock);
}

void ParamModulator::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // Both modes feed the same smoother, so flipping the switch ramps rather than jumps: from 0.8
    // unipolar to -0.5 bipolar the output glides through the values between.
    const auto* selected = bipolarModeParam->get() ? bipolarParam : unipolarParam;
    value.process (selected->getCurrentValue(), numSamples);
    // The slot holds only an address, so the buffer belongs to a member that outlives this call.
    outputBufferSlot (0) = &output.write (value.getBuffer(), numSamples);
}

void ParamModulator::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    outputBufferSlot (0) = &output.silence (buffer.getNumSamples());
}

FERROX_PROCESSOR_FACTORY (ParamModulator);
