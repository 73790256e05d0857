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

    // The grid current flows through the pot, so the first stage's operating point is the one at the drive it will play at.
    for (auto& stage : firstStages)
        stage.setDrive (drive.getCurrentValue());

    // Both channels' stages of a kind are set up together and share their operating point: one settle serves them.
    firstStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (firstStages[1], firstStages[0], sampleRate);
    secondStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (secondStages[1], secondStages[0], sampleRate);

    // The states are kept across prepares and flushed by the warm-up.
    highPass.setCorner (highPassCorner, (float) sampleRate);

    // Silence in passes of the block size (512 for a block size of 0, so the loop ends).
    const auto warmUpSamples = ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate);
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
            x, numSamples, drive.isRamping(), [&stage] (float d) { stage.setDrive (d); }, [&stage] (float s) { return (float) stage.processSample ((double) s); }, drive);
        juce::FloatVectorOperations::multiply (x, interStageGain, numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& stage = secondStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            x[n] = (float) (outputGain * stage.processSample ((double) softLimit (x[n])));
        highPass.process (x, numSamples, ch);
    }
}

juce::LookAndFeel* TrainerRev::getCustomLookAndFeel() const { return CanuckLNF::getShared(); }

FERROX_PROCESSOR_FACTORY (TrainerRev);
