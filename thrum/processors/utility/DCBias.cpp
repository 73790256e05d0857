/*
 * Adds one offset to the whole buffer: the parameter is read once per block and the JUCE bias
 * ramps to it, so prepare must come before processAudio.
 */
#include "DCBias.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createDCBiasLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    params.push_back (std::make_unique<ferrox::FloatParameter> (juce::ParameterID { "bias", 0 },
                                                                "Bias",
                                                                juce::NormalisableRange<float> { -1.0f, 1.0f },
                                                                0.0f,
                                                                &ferrox::ParamUtils::formatTwoDecimals,
                                                                &ferrox::ParamUtils::parseFloatText));
    return params;
}
} // namespace

DCBias::DCBias (juce::UndoManager* undoManager)
    : UtilityProcessor ("DC Bias", createDCBiasLayout(), undoManager)
{
    uiOptions.backgroundColour = juce::Colour { 0xFF708090 };
    uiOptions.powerColour = juce::Colour { 0xFFFFFF00 };
    uiOptions.description = "Adds a constant DC bias to the signal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    biasParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("bias"));
    jassert (biasParam != nullptr);
}

void DCBias::prepare (double sampleRate, int samplesPerBlock)
{
    bias.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 2 });
    // At 48 kHz the ramp takes 4800 samples, so a move from 0 to 0.5 adds about 0.0001 per sample
    // rather than one step of 0.5.
    bias.setRampDurationSeconds (0.1);
}

void DCBias::processAudio (juce::AudioBuffer<float>& buffer)
{
    // Sets only the ramp's target. The sum is not limited: a sample of 0.8 with a settled bias of
    // 0.5 leaves as 1.3.
    bias.setBias (biasParam->getCurrentValue());
    juce::dsp::AudioBlock<float> block { buffer };
    bias.process (juce::dsp::ProcessContextReplacing<float> { block });
}

FERROX_PROCESSOR_FACTORY (DCBias);
