#include "TrainerRev.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/CanuckLNF.h>
#include <thrum/processors/common/SmoothedControls.h>
#include <thrum/processors/common/WarmUp.h>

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
} // namespace

TrainerRev::TrainerRev (juce::UndoManager* undoManager)
    : BaseProcessor ("Trainer Rev.", createParameterLayout(), undoManager)
{
    auto* driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    jassert (driveParam != nullptr);
    drive.setRampLengthSeconds (0.05);
    drive.attachParameter (driveParam);

    uiOptions.backgroundColour = juce::Colour (0xffdeb887);
    uiOptions.powerColour = juce::Colour (0xffb80000);
    uiOptions.description = "Virtual analog emulation of the pre-amp circuit from the Traynor Reverbmaster YRM1.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void TrainerRev::prepare (double sampleRate, int samplesPerBlock)
{
    // Sized for the warm-up's passes as well as the host's blocks.
    drive.prepare (sampleRate, juce::jmax (samplesPerBlock, ferrox::processors::warmUpPassLength (samplesPerBlock)));
    drive.setRampLengthSeconds (0.05);

    const auto fs = (float) sampleRate;
    for (auto& stage : firstStages)
        stage.prepare (fs);
    for (auto& stage : secondStages)
        stage.prepare ((double) fs);

    // The states are kept across prepares and flushed by the warm-up.
    highPass.setCorner (highPassCorner, fs);

    // Silence in passes of the block size (512 for a block size of 0, so the loop ends).
    warmUpPasses = ferrox::processors::warmUpOnSilenceInBlocks (warmUpScratch, samplesPerBlock, warmUpSamples, [this] (auto& pass) { processAudio (pass); });
}

void TrainerRev::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    drive.process (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = firstStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        juce::FloatVectorOperations::multiply (x, inputGain, numSamples);
        ferrox::processors::processWithSmoothedControls (
            x, numSamples, drive.isRamping(), [&stage] (float d) { stage.setDrive (d); }, [&stage] (float s) { return stage.processSample (s); }, drive);
        juce::FloatVectorOperations::multiply (x, interStageGain, numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = secondStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = (float) (makeUpGain * stage.processSample ((double) softLimit (x[n])));
        highPass.process (x, numSamples, ch);
    }
}

juce::LookAndFeel* TrainerRev::getCustomLookAndFeel() const { return CanuckLNF::getShared(); }

FERROX_PROCESSOR_FACTORY (TrainerRev);
