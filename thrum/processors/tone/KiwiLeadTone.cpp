/*
 * Runs up to two channels through an optional bright shelf, then a wave digital tone circuit per
 * channel, then a fixed gain. prepare derives the shelf coefficients and hands the circuits their
 * sample rate, so it has to come before processAudio. One smoothed tone value serves both channels
 * and therefore advances once per block, ahead of the channel loop.
 */
#include "KiwiLeadTone.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createBoolParameter (params, "brilliant", "Brilliant", false);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "tone", 0 }, "Tone", 0.0f);
    return params;
}
} // namespace

KiwiLeadTone::KiwiLeadTone (juce::UndoManager* undoManager)
    : BaseProcessor ("Zudirodav Tone", createParameterLayout(), undoManager)
{
    // The ids must match those in createParameterLayout; an unknown id or a different parameter
    // type gives null here, and processAudio relies on a valid brilliantParam.
    brilliantParam = dynamic_cast<juce::AudioParameterBool*> (getVTS().getParameter ("brilliant"));
    auto* toneParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("tone"));
    jassert (brilliantParam != nullptr && toneParam != nullptr);
    tone.setRampLengthSeconds (0.05);
    tone.attachParameter (toneParam);

    uiOptions.backgroundColour = juce::Colour (0xffee4266);
    uiOptions.powerColour = juce::Colour (0xff21ffff);
    uiOptions.description = "Virtual analog emulation of the tone stage from the Fountain Mustang.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void KiwiLeadTone::prepare (double sampleRate, int samplesPerBlock)
{
    tone.prepare (sampleRate, samplesPerBlock);
    for (auto& circuit : circuits)
        circuit.prepare ((float) sampleRate);

    // Bilinear transform without pre-warping, K = 2 fs.
    const auto K = 2.0f * (float) sampleRate;
    // Dividing by D makes the leading denominator coefficient 1. At 48 kHz, K is 96000, D is
    // 10494000 and b0 about 0.955. The gain is 1.0e6 / 1.47e6 at DC, about 0.68 or -3.3 dB, and
    // reaches 1 at Nyquist.
    const auto D = 1470000.0f + 94.0f * K;
    brightShelf.a1 = (1470000.0f - 94.0f * K) / D;
    brightShelf.b0 = (1.0e6f + 94.0f * K) / D;
    brightShelf.b1 = (1.0e6f - 94.0f * K) / D;
}

void KiwiLeadTone::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    if (brilliantParam->get())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            brightShelf.process (buffer.getWritePointer (ch), numSamples, ch);
    }
    else
    {
        // Switching it on starts the shelf from rest.
        brightShelf.state.fill (0.0f);
    }

    tone.process (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        if (! tone.isRamping())
        {
            circuit.setTone (tone.getCurrentValue());
            for (int n = 0; n < numSamples; ++n)
                x[n] = circuit.processSample (x[n]);
            continue;
        }

        // A ramping block of 100 samples sets the pot at 0, 16 and so on up to 96, the last run
        // being 4 samples long.
        for (int start = 0; start < numSamples; start += controlInterval)
        {
            circuit.setTone (tone.getBuffer()[start]);
            for (int n = start; n < juce::jmin (numSamples, start + controlInterval); ++n)
                x[n] = circuit.processSample (x[n]);
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), outputGain, numSamples);
}

FERROX_PROCESSOR_FACTORY (KiwiLeadTone);
