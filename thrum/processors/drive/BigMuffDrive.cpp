/*
 * Runs audio through one to four clipping stages in series, between an input filter with gain and
 * a DC blocker with output gain. prepare presets every stage at its rest point and warms the chain
 * up before it returns. processAudio watches the stage count and, after a change, mutes the output
 * while slices of silence settle the new chain. Audio and warm-up silence both go through
 * processStages, so they advance the same filter, ramp and stage state.
 */
#include "BigMuffDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include "HighQualityOption.h"

#include <thrum/core/ParamUtils.h>

using namespace ferrox::drive::muff;

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "sustain", 0 }, "Sustain", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "harmonics", 0 }, "Harmonics", 0.65f);
    ferrox::ParamUtils::createBipolarPercentParameter (params, juce::ParameterID { "smoothing", 0 }, "Smoothing", 0.0f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "level", 0 }, "Level", 0.65f);
    // The value is a zero-based index, so the default of 1 means two stages; prepare and
    // processAudio both add one before they use it.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "n_stages", 0 },
                                                                    "",
                                                                    juce::StringArray { "1 Stage", "2 Stages", "3 Stages", "4 Stages" },
                                                                    1));
    ferrox::drive::createHighQualityParameter (params, false);
    return params;
}
} // namespace

BigMuffDrive::BigMuffDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Muff Drive", createParameterLayout(), undoManager),
      warmUpBuffer (2, ferrox::processors::warmUpBlockSize)
{
    sustainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("sustain"));
    harmonicsParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("harmonics"));
    levelParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("level"));
    auto* smoothingParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("smoothing"));
    jassert (sustainParam != nullptr && harmonicsParam != nullptr && levelParam != nullptr && smoothingParam != nullptr);
    capacitance.attachParameter (smoothingParam);

    numStagesParam = getVTS().getRawParameterValue ("n_stages");
    highQualityParam = getVTS().getRawParameterValue (ferrox::drive::highQualityParameterID);
    addPopupMenuParameter (ferrox::drive::highQualityParameterID);

    uiOptions.backgroundColour = juce::Colours::darkgrey.brighter (0.3f).withRotatedHue (0.2f);
    uiOptions.powerColour = juce::Colours::red.brighter (0.15f);
    uiOptions.description = "Fuzz effect based on the drive stage from the Electro-Harmonix Big Muff Pi.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

BigMuffDrive::~BigMuffDrive() = default;

int BigMuffDrive::getNumIterations() const noexcept
{
    return ferrox::drive::isHighQualityOn (*highQualityParam) ? 8 : 4;
}

float BigMuffDrive::getTargetOutputGain() const noexcept
{
    const auto gain = levelToGain (levelRange().convertFrom0to1 (levelParam->getCurrentValue()));
    // Each stage inverts, so an odd count leaves the signal upside down and the negative gain
    // turns it back. With three stages a gain of 0.5 becomes -0.5; with two or four the inversions
    // cancel and it stays 0.5.
    return numStages % 2 == 1 ? -gain : gain;
}

void BigMuffDrive::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;
    frame.prepare (sampleRate, harmonicsParam->getCurrentValue());

    // The admittance 2 fs C of the feedback capacitor: 270 pF at -1, 670 pF at +1.
    capacitance.setRampLengthSeconds (capacitanceRampSeconds);
    // The rate is captured by value, so the mapping has to be rebuilt on each prepare. At 48 kHz
    // the centre position 0 gives 4.7e-10 * 96000, about 4.5e-5 siemens.
    capacitance.mapping = [fs2 = 2.0f * fs] (float x) { return (x * 2.0e-10f + 4.7e-10f) * fs2; };
    // Warm-up passes use the same ramp buffer, so it must hold the larger of the two block sizes.
    capacitance.prepare (sampleRate, juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize));

    // Every stage (the idle ones too, for a later change of the count) and the DC blocker
    // start at rest on silence, each stage's coupling on the rest output of the one before;
    // the warm-up carries the controls through their ramps, the same time at every rate.
    const auto restOutput = ClippingStage::restOutput (defaultDiodeExponent, defaultDiodeExponent);
    for (size_t i = 0; i < stages.size(); ++i)
    {
        stages[i].prepare (fs);
        for (size_t ch = 0; ch < 2; ++ch)
            stages[i].presetOperatingPoint (ch, i == 0 ? 0.0f : restOutput, capacitance.getCurrentValue(), defaultDiodeExponent, defaultDiodeExponent);
    }
    // The stages are identical, so the chain rests at the same output whatever the count, and one
    // preset fits them all.
    for (size_t ch = 0; ch < 2; ++ch)
        frame.presetDCBlocker (ch, restOutput);

    numStages = juce::jlimit (1, maxNumStages, (int) numStagesParam->load() + 1);
    stageChangeWarmUpLength = stageChangeWarmUpSamples (sampleRate);
    // A stage-change warm-up still pending is obsolete: the stages have just been preset, and the
    // full warm-up runs below within this call.
    stageChangeWarmUp.cancel();
    ++numWarmUps;
    ferrox::processors::warmUp (ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate), [this] (int numSamples) { processSilence (numSamples); });
}

void BigMuffDrive::processSilence (int numSamples) noexcept
{
    // processStages works in place, so the buffer still holds the last pass's output and has to be
    // zeroed each time.
    warmUpBuffer.clear();
    // This wraps the existing channel memory instead of allocating, so numSamples must not exceed
    // warmUpBlockSize.
    juce::AudioBuffer<float> pass (warmUpBuffer.getArrayOfWritePointers(), 2, numSamples);
    processStages (pass);
}

void BigMuffDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    // A new stage count settles on silence first. The warm-up is spread over
    // the following callbacks, which stay muted, so no single callback runs
    // the whole settling time through four Newton stages. Each callback runs a
    // share in proportion to its length, so the mute lasts the same host time
    // at every rate.
    const auto newNumStages = juce::jlimit (1, maxNumStages, (int) numStagesParam->load() + 1);
    if (newNumStages != numStages)
    {
        // The new count takes effect now, so the silent slices run the chain that will play.
        // Another change during the mute comes through here again and starts with the full length.
        numStages = newNumStages;
        ++numWarmUps;
        stageChangeWarmUp.start (stageChangeWarmUpLength);
    }

    if (stageChangeWarmUp.isPending())
    {
        // Rounds up: a buffer of one sample still runs one slice, one of warmUpBlockSize + 1
        // samples runs two, and an empty one runs none.
        const auto numSlices = (buffer.getNumSamples() + ferrox::processors::warmUpBlockSize - 1) / ferrox::processors::warmUpBlockSize;
        for (int slice = 0; slice < numSlices && stageChangeWarmUp.isPending(); ++slice)
            stageChangeWarmUp.runSlice ([this] (int numSamples) { processSilence (numSamples); });

        if (stageChangeWarmUp.isPending())
        {
            buffer.clear();
            return;
        }
    }

    processStages (buffer);
}

void BigMuffDrive::processStages (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    frame.processInput (buffer, numChannels, harmonicsParam->getCurrentValue(), sustainParam->getCurrentValue());

    // Advances the ramp once for the whole block, before its buffer and state are read; all stages
    // then share the same G values.
    capacitance.process (numSamples);
    const auto* G = capacitance.getBuffer();
    const auto ramping = capacitance.isRamping();
    const auto numIterations = getNumIterations();

    // The channels' Newton chains are independent: each stage solves them side by side.
    auto* x0 = buffer.getWritePointer (0);
    auto* x1 = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < numStages; ++i)
    {
        auto& stage = stages[(size_t) i];
        if (ramping)
            stage.processBlock (x0, x1, numSamples, numIterations, [=] (int n) { return StageControls { G[n], defaultDiodeExponent, defaultDiodeExponent }; });
        else
        {
            const StageControls controls { capacitance.getCurrentValue(), defaultDiodeExponent, defaultDiodeExponent };
            stage.processBlock (x0, x1, numSamples, numIterations, [=] (int) { return controls; });
        }
    }

    frame.processOutput (buffer, numChannels, getTargetOutputGain());
}

FERROX_PROCESSOR_FACTORY (BigMuffDrive);
