/*
 * Models a bass amplifier's drive section with one, two or three stages per channel. The drive
 * control sets the level into a tanh limiter ahead of the circuits, and a make-up gain chosen from
 * drive and stage count compensates afterwards, followed by a DC blocker. prepare settles the
 * circuits by sending noise through processAudio itself, with a flag that forces the full chain.
 * The make-up gain and the last configuration persist between blocks, so that a change of stages
 * can be told from a drive movement.
 */
#include "KiwiBassDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

namespace
{
// processAudio uses the position of a stage name as its configuration number, so the order of the
// three names matters.
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    createStagesParameter (params, "stages", { "1 Stage", "2 Stages", "3 Stages" }, 2);
    return params;
}

// Levels of -100 dB and below become exactly zero.
float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }
} // namespace

KiwiBassDrive::KiwiBassDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Zode Vuzi Duzur", createParameterLayout(), undoManager)
{
    driveParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("drive"));
    stagesParam = dynamic_cast<ferrox::ChoiceParameter*> (getVTS().getParameter ("stages"));
    jassert (driveParam != nullptr && stagesParam != nullptr);

    for (auto* gain : { &inputGain, &makeUpGain })
        gain->smoothing.setRampLengthSeconds (0.05);
    // The smoother reads its target through this atomic, so processAudio has to store each new
    // make-up there as well as in the gain field.
    makeUpGain.smoothing.attachParameter (&makeUpTarget);

    uiOptions.backgroundColour = juce::Colour (0xffd4d400);
    uiOptions.powerColour = juce::Colour (0xff21ffff);
    uiOptions.description = "Virtual analog emulation of the drive stage from the Jansen Bassman 50 (with some custom modifications).";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

float KiwiBassDrive::outputGain (float drive, int configuration) noexcept
{
    const auto u = 1.0f - drive;
    switch (configuration)
    {
        case 0:
            return decibelsToGain (24.0f * u) / 15.0f;
        case 1:
            return -0.1f * decibelsToGain (18.0f * u) / 15.0f; // two stages invert
        default:
            return 0.05f * decibelsToGain (6.0f * u) / 15.0f;
    }
}

// Everything processAudio touches has to be ready before the warm-up at the end, which calls it.
void KiwiBassDrive::prepare (double sampleRate, int samplesPerBlock)
{
    const auto fs = (float) sampleRate;
    // The circuits of a kind are always set up together and share their operating point: one settle serves them.
    inputStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (inputStages[1], inputStages[0], sampleRate);
    splitLoadStages[0].prepare (sampleRate);
    ferrox::wdft::prepareLike (splitLoadStages[1], splitLoadStages[0], sampleRate);
    plateSideStages[0].prepare (sampleRate);
    for (auto* stage : { &plateSideStages[1], &cathodeSideStages[0], &cathodeSideStages[1] })
        ferrox::wdft::prepareLike (*stage, plateSideStages[0], sampleRate);

    // Sized for the warm-up's passes as well as the host's blocks.
    const auto maxBlock = juce::jmax (samplesPerBlock, ferrox::processors::warmUpPassLength (samplesPerBlock));
    for (auto* gain : { &inputGain, &makeUpGain })
        gain->smoothing.prepare (sampleRate, maxBlock);

    // The filter's states are kept across prepares; only its coefficients follow the rate.
    dcBlocker.setCorner (30.0f, fs);

    // The flag makes processAudio run all three stages whatever the control says, so circuits that
    // are bypassed now are settled too if they are switched in later. The earlier value is put
    // back once the noise has run.
    const auto wasWarmingUp = std::exchange (warmingUp, true);
    auto noise = ferrox::processors::makeWarmUpNoise (warmUpSeed);
    ferrox::processors::warmUpOnNoise (warmUpScratch, samplesPerBlock, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), noise, [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    warmingUp = wasWarmingUp;
}

// Works in place on at most two channels; further channels are left as they came.
void KiwiBassDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const ferrox::BlockView block { buffer.getArrayOfWritePointers(), numChannels, numSamples };

    const auto drive = driveParam->getCurrentValue();
    inputGain.gain = decibelsToGain (inputGainDecibels (drive));
    inputGain.process (block);

    // The warm-up leaves lastConfiguration at 2, so a first played block with fewer stages counts
    // as a change.
    const auto configuration = warmingUp ? 2 : juce::jlimit (0, 2, stagesParam->getIndex());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& inputStage = inputStages[(size_t) ch];
        auto& splitLoad = splitLoadStages[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);

        if (configuration == 0)
        {
            for (int n = 0; n < numSamples; ++n)
            {
                // tanh keeps the circuit's input within -1 to 1 however high the drive gain is.
                // The sample must be processed before plateOutput is read.
                splitLoad.processSample (std::tanh (x[n]));
                x[n] = (float) splitLoad.plateOutput();
            }
        }
        else if (configuration == 1)
        {
            for (int n = 0; n < numSamples; ++n)
            {
                splitLoad.processSample (inputStage.processSample (std::tanh (x[n])));
                x[n] = (float) splitLoad.plateOutput();
            }
        }
        else
        {
            auto& plateSide = plateSideStages[(size_t) ch];
            auto& cathodeSide = cathodeSideStages[(size_t) ch];
            for (int n = 0; n < numSamples; ++n)
            {
                // The input is halved before the limiter, so the full chain saturates later: 2
                // enters as tanh (1), about 0.76, instead of 0.96.
                splitLoad.processSample (inputStage.processSample (std::tanh (0.5f * x[n])));
                const auto plate = splitLoad.plateOutput();
                const auto cathode = splitLoad.cathodeOutput();
                // The two sides are subtracted, so whatever both outputs have in common cancels.
                x[n] = (float) (plateSide.processSample (plate) - cathodeSide.processSample (cathode));
            }
        }
    }

    // The three make-up targets belong to three networks whose gains differ by
    // up to 36 dB. A ramp down to a smaller make-up would play the louder new
    // network with the old network's compensation, a burst of up to 40 times
    // the level: the make-up drops at once instead. Ramps up (a fade-in) and
    // drive changes stay smooth.
    makeUpGain.gain = outputGain (drive, configuration) * decibelsToGain (levelTrimDecibels);
    // Stored before the reset and the processing below, which take their target from it. Relaxed
    // order is enough, as no other data is published through this value.
    makeUpTarget.store (makeUpGain.gain, std::memory_order_relaxed);
    if (configuration != lastConfiguration)
    {
        // Magnitudes are compared because the two-stage make-up is negative. At drive 0.5, going
        // from one stage to two compares 0.0188 with 0.265 and jumps; going back ramps up.
        if (std::abs (makeUpGain.gain) < std::abs (makeUpGain.smoothing.getCurrentValue()))
            makeUpGain.smoothing.reset(); // jumps to makeUpTarget
        lastConfiguration = configuration;
    }
    makeUpGain.process (block);

    // Runs after the make-up gain, so an offset scaled by a moving gain is filtered as well. The
    // channel index selects that channel's filter state.
    for (int ch = 0; ch < numChannels; ++ch)
        dcBlocker.process (buffer.getWritePointer (ch), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (KiwiBassDrive);
