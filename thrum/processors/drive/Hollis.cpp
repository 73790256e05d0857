#include "Hollis.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/core/SanitizeBuffer.h>
#include <thrum/processors/common/CanuckLNF.h>
#include <thrum/processors/common/WarmUp.h>

#include <cmath>
#include <new>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    return params;
}

/**
    Puts a stage back to a new circuit set up at the rate, every wave and
    state of the tree, the grid port's law and resistance included, and
    starts it at its charges. The elements allocate nothing, so this is safe
    on the audio thread.
*/
template <typename Stage>
void rebuildStage (Stage& stage, double sampleRate, const ferrox::wdft::StageCharges<Stage>& charges)
{
    stage.~Stage();
    new (&stage) Stage();
    stage.setUp (sampleRate);
    ferrox::wdft::startAtCharges (stage, sampleRate, charges);
}
} // namespace

Hollis::Hollis (juce::UndoManager* undoManager)
    : BaseProcessor ("Hollis", createParameterLayout(), undoManager)
{
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);

    driveGain.smoothing.setRampLengthSeconds (0.05);

    uiOptions.backgroundColour = juce::Colour (0xfff6bd64);
    uiOptions.powerColour = juce::Colour (0xffb80000);
    uiOptions.description = "Virtual analog emulation of a two-stage triode guitar pre-amp.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

juce::LookAndFeel* Hollis::getCustomLookAndFeel() const { return CanuckLNF::getShared(); }

float Hollis::softClip (float x) noexcept
{
    const auto e = x / 1.5f;
    return 1.5f * e / std::sqrt (e * e + 1.0f);
}

void Hollis::prepare (double sampleRate, int samplesPerBlock)
{
    const auto fs = (float) sampleRate;
    circuitSampleRate = sampleRate;
    // Both channels' stages of a kind are set up together and share their operating point: one settle serves them.
    firstStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (firstStages[1], firstStages[0], sampleRate);
    secondStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (secondStages[1], secondStages[0], sampleRate);
    firstStageCharges = ferrox::wdft::chargesOf (firstStages[0]);
    secondStageCharges = ferrox::wdft::chargesOf (secondStages[0]);

    // Sized for the warm-up's passes as well as the host's blocks.
    driveGain.smoothing.prepare (sampleRate, juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize));
    driveGain.smoothing.setRampLengthSeconds (0.05);

    // The filter states are kept across prepares and flushed by the warm-up.
    highPass.setCorner (highPassCorner, fs);

    recoveryWarmUp.cancel();
    ferrox::processors::warmUpOnSilence (warmUpScratch, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void Hollis::processAudio (juce::AudioBuffer<float>& buffer)
{
    if (recoveryWarmUp.isPending())
    {
        // The rebuilt circuits settle on silence, a bounded share per block, while the output stays muted.
        recoveryWarmUp.runSlice ([this] (int numSamples) {
            warmUpScratch.clear();
            juce::AudioBuffer<float> pass (warmUpScratch.getArrayOfWritePointers(), 2, numSamples);
            processCircuits (pass);
        });
        buffer.clear();
        return;
    }

    processCircuits (buffer);

    if (! sanitizeBuffer (buffer))
        recoverFromBadBlock();
}

void Hollis::processCircuits (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = firstStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = std::tanh ((float) stage.processSample (inputGain * x[n]));
    }

    driveGain.gain = juce::Decibels::decibelsToGain (driveGainDecibels (driveParam->getCurrentValue()));
    driveGain.process ({ buffer.getArrayOfWritePointers(), numChannels, numSamples });

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = secondStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = outputGain * stage.processSample (softClip (x[n]));
    }

    for (int ch = 0; ch < numChannels; ++ch)
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
}

void Hollis::recoverFromBadBlock()
{
    // Zeroing only the capacitors would leave two faults: the coupling
    // capacitors swing from 0 V to their operating charge, a decaying
    // transient of several times full scale on the output; and a NaN that
    // reached a triode's waves stays there (each Newton solve starts from the
    // last one), so every later block would be silenced. The stages start
    // again as new circuits at the operating point prepare found instead;
    // the warm-up of prepare then runs spread over the next blocks with the
    // output muted.
    highPass.reset();
    for (auto& stage : firstStages)
        rebuildStage (stage, circuitSampleRate, firstStageCharges);
    for (auto& stage : secondStages)
        rebuildStage (stage, circuitSampleRate, secondStageCharges);
    recoveryWarmUp.start (ferrox::processors::samplesForSettling (warmUpSeconds, circuitSampleRate));
}

FERROX_PROCESSOR_FACTORY (Hollis);
