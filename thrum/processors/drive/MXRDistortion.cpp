/*
 * Runs up to two channels through one circuit model each, then a DC blocker and a smoothed level
 * gain. The constructor builds the component list that prepare reads to find the bias point, so
 * the list has to exist first. After setting that point, prepare feeds silence through
 * processAudio itself, so the first real block meets settled circuits, blocker and gain.
 */
#include "MXRDistortion.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "dist", 0 }, "Distortion", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "level", 0 }, "Level", 0.5f);
    return params;
}
} // namespace

MXRDistortion::MXRDistortion (juce::UndoManager* undoManager)
    : BaseProcessor ("Distortion Plus", createParameterLayout(), undoManager)
{
    // This target becomes the current gain when the first prepare resets the smoother, so the
    // level climbs from silence during the warm-up.
    gain.setGainLinear (0.0f);

    // The ids must match createParameterLayout: a mismatch casts to null, which the assertion
    // catches in debug builds only and prepare then dereferences.
    distParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("dist"));
    levelParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("level"));
    jassert (distParam != nullptr && levelParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFF008080);
    uiOptions.description = "Virtual analog emulation of the MXR Distortion+ overdrive pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio", "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::drive::MXRDistWDF::makeNetlist (circuits));
}

void MXRDistortion::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto& circuit : circuits)
    {
        circuit.prepare ((float) sampleRate);
        circuit.setDistortion (distParam->getCurrentValue());
    }

    // The warm-up sends its own fixed-size passes through the blocker and gain, so both are sized
    // for the larger of the two; a host size of 0 gives warmUpBlockSize.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    dcBlocker.prepare (sampleRate, maxBlockSize);

    gain.prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
    gain.setRampDurationSeconds (levelRampSeconds);

    // The circuits start at their bias point; the warm-up settles what is left (the ground
    // leg, the DC blocker, the level ramp) in the same time at every rate. Fixed-size
    // passes, so it ends for a block size of 0 too.
    using namespace ferrox::drive;
    for (auto& circuit : circuits)
        circuit.presetOperatingPoint (*netlist);
    // Time constants go through settlingSeconds, but the level ramp is already a complete
    // duration, so it is compared only afterwards.
    const auto slowest = std::max (MXRDistWDF::slowestTimeConstant (*netlist, distParam->getCurrentValue()), memberDCBlockerTimeConstant());
    const auto seconds = std::max (settlingSeconds (slowest), levelRampSeconds);
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (seconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void MXRDistortion::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        // Set once per block, as processBlock holds the elements fixed: a control at 0.5 gives
        // about 29.2 kOhm, at 1 it gives 4.7 kOhm.
        circuit.setDistortion (distParam->getCurrentValue());
        circuit.processBlock (buffer.getWritePointer (ch), numSamples);
    }

    dcBlocker.processAudio (buffer);

    // This only moves the ramp's target: level 0.5 means -12 dB, a linear gain of about 0.25,
    // reached over levelRampSeconds.
    gain.setGainLinear (ferrox::drive::MXRDistWDF::levelGain (levelParam->getCurrentValue()));
    juce::dsp::AudioBlock<float> block (buffer);
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

FERROX_PROCESSOR_FACTORY (MXRDistortion);
