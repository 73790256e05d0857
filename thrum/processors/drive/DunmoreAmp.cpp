#include "DunmoreAmp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    // The id's spelling is what saved projects hold.
    createBoolParameter (params, "prescence", "Prescence", false);
    return params;
}

float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }
} // namespace

DunmoreAmp::DunmoreAmp (juce::UndoManager* undoManager)
    : BaseProcessor ("DM Amp", createParameterLayout(), undoManager)
{
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    presenceParam = dynamic_cast<ferrox::BoolParameter*> (getVTS().getParameter ("prescence"));
    jassert (driveParam != nullptr && presenceParam != nullptr);

    for (auto* gain : { &inputGain, &outputGain })
        gain->smoothing.setRampLengthSeconds (0.05);

    uiOptions.backgroundColour = juce::Colour (0xff09814a);
    uiOptions.powerColour = juce::Colour (0xfff48239);
    uiOptions.description = "Virtual analog emulation of the power amp from the Dunmore amplifier.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

void DunmoreAmp::prepare (double sampleRate, int samplesPerBlock)
{
    // Sized for the warm-up's passes as well as the host's blocks.
    const auto passLength = ferrox::processors::warmUpPassLength (samplesPerBlock);
    for (auto* gain : { &inputGain, &outputGain })
    {
        gain->smoothing.prepare (sampleRate, juce::jmax (samplesPerBlock, passLength));
        gain->smoothing.setRampLengthSeconds (0.05);
    }

    // Both channels' driver stages are set up together and share their operating point: one settle serves them.
    driverStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (driverStages[1], driverStages[0], sampleRate);
    for (auto& stage : outputStages)
        stage.prepare (sampleRate);

    // The states are kept across prepares and flushed by the warm-up.
    highPass.setCorner (highPassCorner, (float) sampleRate);

    // Silence in passes of the block size (512 for a block size of 0, so the loop ends).
    const auto warmUpSamples = ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate);
    ferrox::processors::warmUpOnSilenceInBlocks (warmUpScratch, samplesPerBlock, warmUpSamples, [this] (auto& pass) { processAudio (pass); });
}

void DunmoreAmp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const ferrox::BlockView block { buffer.getArrayOfWritePointers(), numChannels, numSamples };

    inputGain.gain = decibelsToGain (inputGainDecibels (driveParam->getCurrentValue()));
    inputGain.process (block);

    const auto presence = presenceParam->get();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& driver = driverStages[(size_t) ch];
        auto& output = outputStages[(size_t) ch];
        driver.setPresence (presence);

        auto* x = buffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
        {
            output.processSample (driver.processSample (x[n]));
            // The cathode's swing against the plate's, each from its rest, so the tanh is centred on the stage's operating point.
            const auto cathodeSwing = output.cathodeVoltage() - ferrox::drive::DunmoreAmpBWDF::restCathodeVoltage;
            const auto plateSwing = output.plateVoltage() - ferrox::drive::DunmoreAmpBWDF::restPlateVoltage;
            x[n] = (float) std::tanh (0.1 * (cathodeSwing - plateSwing));
        }
    }

    outputGain.gain = decibelsToGain (outputGainDecibels (driveParam->getCurrentValue()) + levelTrimDecibels);
    outputGain.process (block);

    for (int ch = 0; ch < numChannels; ++ch)
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (DunmoreAmp);
