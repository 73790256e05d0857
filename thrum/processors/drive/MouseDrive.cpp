/*
 * Drives up to two channels through a clipping circuit each, then applies a smoothed volume and a
 * high-pass. The distortion control reaches the circuits as a feedback resistance in ohms, held
 * for a block or stepped sample by sample while it ramps. At the end of prepare, silence runs
 * through processAudio, so the smoothers, circuits and filter must all be ready by then.
 */
#include "MouseDrive.h"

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
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "distortion", 0 }, "Distortion", 0.75f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "volume", 0 }, "Volume", 0.75f);
    return params;
}
} // namespace

MouseDrive::MouseDrive (juce::UndoManager* undoManager)
    : BaseProcessor ("Mouse Drive", createParameterLayout(), undoManager)
{
    distortionSmooth.attachParameter (dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("distortion")));
    distortionSmooth.setRampLengthSeconds (0.025);
    // With this mapping the smoother's values are ohms that go straight to
    // setDistortionResistance: the default 0.75 gives 100000 x 0.75^5 + 1, about 23.7 kOhm.
    distortionSmooth.mapping = &ferrox::drive::MouseDriveWDF::distortionResistance;
    volumeParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("volume"));
    jassert (volumeParam != nullptr);

    uiOptions.backgroundColour = juce::Colour (0xfff5deb3);
    uiOptions.description = "Virtual analog distortion effect based on the clipping stage from the ProCo RAT pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };

    netlist = std::make_unique<netlist::CircuitQuantityList> (ferrox::drive::MouseDriveWDF::makeNetlist (circuits));
}

void MouseDrive::prepare (double sampleRate, int samplesPerBlock)
{
    // Sized for the fixed warm-up passes too, so a block size of 0 still warms up.
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    distortionSmooth.prepare (sampleRate, maxBlockSize);
    for (auto& circuit : circuits)
        circuit.prepare ((float) sampleRate);

    // The output gain starts at 0 and ramps toward the volume's gain during the warm-up.
    outputGain.gain = 0.0f;
    outputGain.smoothing.prepare (sampleRate, maxBlockSize);
    outputGain.smoothing.process (0.0f, 1);
    outputGain.smoothing.setRampLengthSeconds (outputGainRampSeconds);

    highPass.setCorner (highPassHz, (float) sampleRate);

    // The circuits start at their bias point; the warm-up settles what is left (the
    // inverting leg, the high-pass, the output gain's ramp) in the same time at every rate.
    using namespace ferrox::drive;
    // The bias current flows through the feedback resistor, so the circuit and its preset charges
    // must use the same resistance. It is read after distortionSmooth is prepared.
    const auto feedbackOhms = distortionSmooth.getCurrentValue();
    for (auto& circuit : circuits)
    {
        circuit.setDistortionResistance (feedbackOhms);
        circuit.presetOperatingPoint (*netlist, feedbackOhms);
    }
    // With the default parts the inverting leg gives at least 560 Ohm x 6.9 uF, about 3.9 ms,
    // while a first-order 15 Hz corner has 10.6 ms; the slower one sets the wait.
    const auto slowest = std::max (MouseDriveWDF::slowestTimeConstant (*netlist, feedbackOhms), firstOrderTimeConstant (highPassHz));
    const auto seconds = std::max (settlingSeconds (slowest), outputGainRampSeconds);
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (seconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void MouseDrive::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Advanced once, ahead of the channel loop, so both channels follow the same resistance ramp;
    // inside the loop the second channel would get a later stretch of it.
    distortionSmooth.process (numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& circuit = circuits[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        // A steady resistance allows the block walk, which solves the diodes from their table with
        // the elements held. A ramp changes the resistance at each sample, so it takes the
        // single-sample path below.
        if (! distortionSmooth.isRamping())
        {
            circuit.setDistortionResistance (distortionSmooth.getCurrentValue());
            circuit.processBlock (x, numSamples);
            continue;
        }

        const auto* resistance = distortionSmooth.getBuffer();
        for (int n = 0; n < numSamples; ++n)
        {
            circuit.setDistortionResistance (resistance[n]);
            x[n] = circuit.process (x[n]);
        }
    }

    // A volume of 0.75 gives -12 - 24 x 0.25 = -18 dB, a gain of about 0.126; below 0.01 the
    // target is exactly 0.
    outputGain.gain = ferrox::drive::MouseDriveWDF::volumeGain (volumeParam->getCurrentValue());
    outputGain.process (ferrox::BlockView (buffer));

    // Filtering after the gain also removes the slow offset that a moving gain makes out of any DC
    // in the circuit's output.
    for (int ch = 0; ch < numChannels; ++ch)
        highPass.process (buffer.getWritePointer (ch), numSamples, ch);
}

FERROX_PROCESSOR_FACTORY (MouseDrive);
