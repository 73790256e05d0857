/*
 * Runs up to two channels through an op-amp circuit each, then a common DC blocker, with fixed
 * gains before and after. Voice and gain reach the circuits as targets, renewed every block, and
 * the circuits do the smoothing. prepare sets the circuits up, presets their resting charge and
 * then plays silence through processAudio, so that audio starts from a settled state.
 */
#include "ZenDrive.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"

#include "DiodeCircuitPair.h"

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "voice", 0 }, "Voice", 0.5f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "gain", 0 }, "Gain", 0.5f);
    return params;
}
} // namespace

ZenDrive::ZenDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Yen Drive", createParameterLayout(), undoManager)
{
    voiceParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("voice"));
    gainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain"));
    jassert (voiceParam != nullptr && gainParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFFFFF8DC);
    uiOptions.description = "Virtual analog emulation of the Yen Drive overdrive pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::drive::ZenDriveWDF::makeNetlist (circuits));
}

void ZenDrive::setCircuitParameters (ferrox::drive::ZenDriveWDF& circuit) const
{
    // Voice runs backwards: 1 gives an amount of 0 and 1 kOhm, 0 gives 11 kOhm. A gain of 0.5
    // tapers to about 0.24, or 120 kOhm.
    circuit.setParameters (1.0f - voiceParam->getCurrentValue(),
                           ferrox::drive::ZenDriveWDF::gainAmount (gainParam->getCurrentValue()));
}

void ZenDrive::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto& circuit : circuits)
    {
        circuit.prepare (sampleRate);
        setCircuitParameters (circuit);
    }

    // The warm-up below sends its own block size through processAudio, which may be larger than
    // samplesPerBlock.
    dcBlocker.prepare (sampleRate, juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize));

    // The circuits start at their bias point; the warm-up settles what is left (the voice
    // leg, the DC blocker) and the controls' ramps, in the same time at every rate.
    // Fixed-size passes, so it ends for a block size of 0 too.
    using namespace ferrox::drive;
    auto slowest = memberDCBlockerTimeConstant();
    for (auto& circuit : circuits)
    {
        // Needs the targets set in the first loop, since the resting charge depends on the gain
        // resistance.
        circuit.presetOperatingPoint (*netlist);
        slowest = std::max (slowest, circuit.slowestTimeConstant (*netlist));
    }
    // circuit.prepare jumps to the previous targets, so newer ones may still be ramping; the
    // silence has to outlast that ramp as well.
    const auto seconds = std::max (settlingSeconds (slowest), ZenDriveWDF::rampSeconds);
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (seconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
    warmUpBuffer.setSize (0, 0);
}

void ZenDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Halves the level that reaches the diodes, so this factor affects how hard they clip, whereas
    // the -10 dB at the end only scales the result.
    buffer.applyGain (0.5f);
    for (int ch = 0; ch < numChannels; ++ch)
        setCircuitParameters (circuits[(size_t) ch]);

    if (numChannels == 2)
        ferrox::drive::processPairSideBySide (circuits[0], circuits[1], buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (numChannels == 1)
        circuits[0].processBlock (buffer.getWritePointer (0), numSamples);

    dcBlocker.processAudio (buffer);
    buffer.applyGain (0.31622776f);
}

FERROX_PROCESSOR_FACTORY (ZenDrive);
