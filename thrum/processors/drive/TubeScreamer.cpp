/*
 * Runs up to two channels through one clipping circuit each, with equal gain trims at both ends
 * and a DC blocker ahead of the last trim. The constructor looks up the parameters that prepare
 * and processAudio later read, and builds the list of editable component values. prepare sets the
 * circuits to the current controls and then calls processAudio on silence, so the circuits and the
 * DC blocker must be ready before that run.
 */
#include "TubeScreamer.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>

#include <thrum/processors/common/WarmUp.h>

#include "CircuitSettling.h"
#include "DiodeCircuitPair.h"

namespace
{
// 10^(-6 / 20). It is applied twice per block, so the trims total -12 dB, a factor of about 0.251.
constexpr float minus6dB = 0.5011872f;

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "gain", 0 }, "Gain", 0.5f);
    createDiodeTypeParameter (params, "diode");
    // The skew puts a count of 1.0 at mid-travel: 0.5^(1 / 0.5134702) is about 0.2593, and 0.3 +
    // 2.7 * 0.2593 gives 1.0.
    createNumDiodesParameter (params, "num_diodes", juce::NormalisableRange<float> { 0.3f, 3.0f, 0.0f, 0.5134702f }, 1.0f,
                              &ferrox::ParamUtils::formatTwoDecimals, &ferrox::ParamUtils::parseFloatText);
    return params;
}

/**
    The circuit's slowest time constant, in seconds: the input capacitor with
    R5, and the ground leg's capacitor charged through R4 and the op-amp's
    output resistance seen through the feedback resistor, R_fb / (A + 1).
*/
double slowestTimeConstant (const netlist::CircuitQuantityList& values, float gainTaper)
{
    using ferrox::drive::quantityValue;
    using Circuit = ferrox::drive::TubeScreamerWDF;
    const auto feedbackOhms = 500000.0 * (double) gainTaper + (double) Circuit::minFeedbackResistance;
    const auto driveOhms = feedbackOhms / (Circuit::ImpedanceCalc::network.opAmp.openLoopGain + 1.0);
    // The values come from the list, so edited components change the result. With the stock ones
    // this is 10 k * 1 uF = 10 ms, while R4 and C3 alone give 0.22 ms; edits can reverse that
    // order, hence the maximum.
    const auto input = (double) quantityValue (values, "R5") * (double) quantityValue (values, "C2");
    const auto groundLeg = ((double) quantityValue (values, "R4") + driveOhms) * (double) quantityValue (values, "C3");
    return std::max (input, groundLeg);
}
} // namespace

TubeScreamer::TubeScreamer (juce::UndoManager* undoManager)
    : BaseProcessor ("Tube Screamer", createParameterLayout(), undoManager)
{
    gainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain"));
    numDiodesParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("num_diodes"));
    // The raw value is the choice's index held as a float, so its readers cast it to int.
    diodeTypeParam = getVTS().getRawParameterValue ("diode");
    jassert (gainParam != nullptr && numDiodesParam != nullptr && diodeTypeParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xFFE75A40);
    uiOptions.powerColour = juce::Colour (0xFF2AFFFF);
    uiOptions.description = "Virtual analog emulation of the clipping stage from the Tube Screamer overdrive pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::drive::TubeScreamerWDF::makeNetlist (circuits));
}

void TubeScreamer::prepare (double sampleRate, int samplesPerBlock)
{
    const auto Is = ferrox::drive::TubeScreamerWDF::diodeSaturationCurrent ((int) diodeTypeParam->load());
    const auto taper = gainTaper (gainParam->getCurrentValue());
    for (auto& circuit : circuits)
    {
        // The sample rate goes in and the states are cleared first; jumping to the controls
        // afterwards leaves no ramp pending, so the warm-up settles at the current settings.
        circuit.prepare ((float) sampleRate);
        circuit.resetControls (taper, numDiodesParam->getCurrentValue(), Is);
    }

    // The warm-up sends its own passes through processAudio, so the blocker must accept their size
    // even when the host's blocks are smaller.
    dcBlocker.prepare (sampleRate, juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize));

    // The warm-up settles the coupling capacitors and the DC blocker in the same time at
    // every rate; fixed-size passes, so it ends for a block size of 0 too.
    using namespace ferrox::drive;
    const auto slowest = std::max (slowestTimeConstant (*netlist, taper), memberDCBlockerTimeConstant());
    ferrox::processors::warmUpOnSilence (warmUpBuffer, settlingSamples (slowest, sampleRate), [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void TubeScreamer::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // Channels past the second bypass the circuits but still get both trims.
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    buffer.applyGain (minus6dB);

    const auto Is = ferrox::drive::TubeScreamerWDF::diodeSaturationCurrent ((int) diodeTypeParam->load());
    const auto taper = gainTaper (gainParam->getCurrentValue());
    // Gain and diode count ramp to these targets, while the saturation current is stored without a
    // ramp. A mono buffer leaves the second circuit's targets and state untouched.
    for (int ch = 0; ch < numChannels; ++ch)
        circuits[(size_t) ch].setControls (taper, numDiodesParam->getCurrentValue(), Is);

    if (numChannels == 2)
        ferrox::drive::processPairSideBySide (circuits[0], circuits[1], buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (numChannels == 1)
        circuits[0].processBlock (buffer.getWritePointer (0), numSamples);

    dcBlocker.processAudio (buffer);
    buffer.applyGain (minus6dB);
}

FERROX_PROCESSOR_FACTORY (TubeScreamer);
